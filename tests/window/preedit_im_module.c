/* A stand-in input method for the pre-edit test, loaded by GTK from a
 * private module cache (GTK_IM_MODULE_FILE). It behaves like the desktop's
 * input methods do about pre-edit: F8 opens a composition, letters are added
 * to it, space commits it (reversed, so the commit is recognisable), and the
 * text being composed is offered to the application as pre-edit only while
 * the application has not turned pre-edit off (gtk_im_context_set_use_preedit);
 * otherwise the input method would show it in a window of its own. Every
 * other key is left to GTK's simple context. */
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtk/gtkimmodule.h>
#include <string.h>

typedef struct {
  GtkIMContextSimple parent;
  gboolean use_preedit;
  gboolean composing;
  GString *text;
} TestIm;

typedef struct {
  GtkIMContextSimpleClass parent_class;
} TestImClass;

G_DEFINE_DYNAMIC_TYPE(TestIm, test_im, GTK_TYPE_IM_CONTEXT_SIMPLE)

static void test_im_set_use_preedit(GtkIMContext *context, gboolean use_preedit) {
  ((TestIm *)context)->use_preedit = use_preedit;
}

static void test_im_get_preedit_string(GtkIMContext *context, gchar **str, PangoAttrList **attrs,
                                       gint *cursor_pos) {
  TestIm *im = (TestIm *)context;
  const char *shown = im->composing && im->use_preedit ? im->text->str : "";
  if (str) *str = g_strdup(shown);
  if (attrs) *attrs = pango_attr_list_new();
  if (cursor_pos) *cursor_pos = (gint)g_utf8_strlen(shown, -1);
}

static gboolean test_im_filter_keypress(GtkIMContext *context, GdkEventKey *event) {
  TestIm *im = (TestIm *)context;
  if (event->type != GDK_KEY_PRESS) return im->composing;
  if (!im->composing && event->keyval == GDK_KEY_F8) {
    im->composing = TRUE;
    g_string_truncate(im->text, 0);
    if (im->use_preedit) g_signal_emit_by_name(context, "preedit-start");
    return TRUE;
  }
  if (!im->composing)
    return GTK_IM_CONTEXT_CLASS(test_im_parent_class)->filter_keypress(context, event);
  if (event->keyval == GDK_KEY_space) {
    gchar *committed = g_utf8_strreverse(im->text->str, -1);
    im->composing = FALSE;
    g_string_truncate(im->text, 0);
    if (im->use_preedit) {
      g_signal_emit_by_name(context, "preedit-changed");
      g_signal_emit_by_name(context, "preedit-end");
    }
    g_signal_emit_by_name(context, "commit", committed);
    g_free(committed);
    return TRUE;
  }
  const gunichar c = gdk_keyval_to_unicode(event->keyval);
  if (g_unichar_isalnum(c)) {
    g_string_append_unichar(im->text, c);
    if (im->use_preedit) g_signal_emit_by_name(context, "preedit-changed");
  }
  return TRUE;
}

static void test_im_finalize(GObject *object) {
  g_string_free(((TestIm *)object)->text, TRUE);
  G_OBJECT_CLASS(test_im_parent_class)->finalize(object);
}

static void test_im_init(TestIm *im) {
  im->use_preedit = TRUE;
  im->text = g_string_new(NULL);
}

static void test_im_class_init(TestImClass *klass) {
  GtkIMContextClass *im_class = GTK_IM_CONTEXT_CLASS(klass);
  im_class->set_use_preedit = test_im_set_use_preedit;
  im_class->get_preedit_string = test_im_get_preedit_string;
  im_class->filter_keypress = test_im_filter_keypress;
  G_OBJECT_CLASS(klass)->finalize = test_im_finalize;
}

static void test_im_class_finalize(TestImClass *klass) { (void)klass; }

static const GtkIMContextInfo info = {"zelvo-test-preedit", "Pre-edit test input method", "", "", "*"};
static const GtkIMContextInfo *info_list[] = {&info};

G_MODULE_EXPORT void im_module_init(GTypeModule *module) { test_im_register_type(module); }
G_MODULE_EXPORT void im_module_exit(void) {}
G_MODULE_EXPORT void im_module_list(const GtkIMContextInfo ***contexts, int *n_contexts) {
  *contexts = info_list;
  *n_contexts = 1;
}
G_MODULE_EXPORT GtkIMContext *im_module_create(const gchar *context_id) {
  return strcmp(context_id, info.context_id) == 0 ? GTK_IM_CONTEXT(g_object_new(test_im_get_type(), NULL)) : NULL;
}
