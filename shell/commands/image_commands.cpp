/*
 * Registers the page commands that make and read images. The making commands end in `store`, which
 * puts the new image in the shell's resource table and answers with what the table returns for it;
 * encoded bytes, whether sent by the page or read from a file, pass through `decode` first. The
 * reading commands take a `rid`, look the image up in that same table and return its pixels or its
 * size.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/commands/builtin_groups.h"
#include "shell/commands/image_data.h"
#include "shell/commands/image_file.h"
#include "shell/commands/pixbuf_image.h"
#include "shell/bridge/resource_table.h"
#include "base/try.h"

namespace zm {

namespace {

// Takes the whole result rather than an image, so a failed create or decode passes straight
// through as the command's error and nothing is added to the table.
Result<Json> store(ShellServices& shell, Result<std::shared_ptr<ImageResource>> image) {
  if (!image) return image.error();
  return Json(shell.resources().add(std::move(image).value()));
}

Result<std::shared_ptr<ImageResource>> decode(const std::vector<uint8_t>& bytes) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  g_autoptr(GError) error = nullptr;
  // Both steps are needed: a decoder may finish the image, or find that the data stops short, only
  // on close. `error` can still be null here, hence the fallback text.
  if (!gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error))
    return Error{std::string("failed to decode image: ") + (error ? error->message : "unknown format")};
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);  // owned by the loader
  if (!pixbuf) return Error{"failed to decode image: no image in the data"};
  // The conversion has to happen before returning, since the loader and the pixbuf it owns are
  // released on the way out.
  return image_from_pixbuf(pixbuf);
}

}  // namespace

// Decoding and copying pixels is work for a worker; none of it touches GTK,
// and gdk-pixbuf's decoders are safe to use off the main thread.
CommandGroup image_commands(ShellServices& shell) {
  // The handlers keep `shell` by reference, so it must outlive the returned group.
  CommandGroup group{"image", {}};
  auto& c = group.commands;
  c.push_back({"new",
               {{"rgba", ArgType::Array, true},
                {"width", ArgType::UInt32, true},
                {"height", ArgType::UInt32, true}},
               Execution::TaskPool,
               [&shell](CommandCall& call) -> Result<Json> {
                 auto bytes = ZM_TRY(bytes_from_json(call.args["rgba"]));
                 return store(shell, ImageResource::create(std::move(bytes),
                                                           call.args["width"].get<uint32_t>(),
                                                           call.args["height"].get<uint32_t>()));
               }});
  c.push_back({"from_bytes", {{"bytes", ArgType::Array, true}}, Execution::TaskPool,
               [&shell](CommandCall& call) -> Result<Json> {
                 auto bytes = ZM_TRY(bytes_from_json(call.args["bytes"]));
                 return store(shell, decode(bytes));
               }});
  c.push_back({"from_path", {{"path", ArgType::String, true}}, Execution::TaskPool,
               [&shell](CommandCall& call) -> Result<Json> {
                 auto bytes = ZM_TRY(read_image_file(call.args["path"].get_ref<const std::string&>()));
                 return store(shell, decode(bytes));
               }});
  c.push_back({"rgba", {{"rid", ArgType::UInt32, true}}, Execution::TaskPool,
               [&shell](CommandCall& call) -> Result<Json> {
                 auto image = ZM_TRY(shell.resources().get<ImageResource>(call.args["rid"].get<uint32_t>()));
                 return bytes_to_json(image->rgba());
               }});
  c.push_back({"size", {{"rid", ArgType::UInt32, true}}, Execution::TaskPool,
               [&shell](CommandCall& call) -> Result<Json> {
                 auto image = ZM_TRY(shell.resources().get<ImageResource>(call.args["rid"].get<uint32_t>()));
                 return Json{{"width", image->width()}, {"height", image->height()}};
               }});
  return group;
}

}  // namespace zm
