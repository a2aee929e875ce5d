#pragma once

// The one header for texts a person reads. Every layer includes it instead of
// <glib/gi18n-lib.h> directly, so that every text of the program's own is
// looked up in the program's text domain:
//
//   _("Open")                          a text shown as it stands
//   g_strdup_printf(_("Open %s"), name) a whole sentence with its placeholders
//   N_("Cancelled")                    a text in a table, translated where it is shown
//   C_("download", "Open")             the same words meaning something else elsewhere
//   ngettext-style plurals             g_dngettext(GETTEXT_PACKAGE, one, many, n)
//
// Put a comment starting with "Translators:" right above a text whose context
// is not obvious; xgettext copies it into po/zelvo-meridan.pot (see
// po/README.md). `_()` is GLib's g_dgettext() with this domain: a missing
// catalogue or a missing translation gives the English text.
#ifndef GETTEXT_PACKAGE
#define GETTEXT_PACKAGE "zelvo-meridan"
#endif
#include <glib/gi18n-lib.h>

#include <string>

namespace zm {

// The folder of the translations of a program whose executable is
// `running_binary`: `build_tree_folder` when that executable is the one the
// build tree made at `build_tree_binary` (a developer or a test running it
// uninstalled), otherwise the installed `installed_folder`. Decided on the
// resolved path of the running executable, never on the environment, so an
// installed program cannot be pointed at other catalogues.
std::string translations_folder(const std::string& running_binary, const std::string& build_tree_binary,
                                 const std::string& build_tree_folder, const std::string& installed_folder);

// Binds the program's text domain to `folder` (in UTF-8). The desktop's
// locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) then picks the language.
void bind_translations(const std::string& folder);

// The resolved path of the running executable, empty when it cannot be read.
std::string running_binary_path();

}  // namespace zm
