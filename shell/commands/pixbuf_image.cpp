/*
 * Converts images between gdk-pixbuf and the shell's own resource, in both directions. Going in,
 * the pixels are checked and repacked into a buffer the new resource owns; going out, they are
 * shared, so the pixbuf holds a reference to the image.
 */
#include "shell/commands/pixbuf_image.h"

#include "base/try.h"

namespace zm {

Result<std::shared_ptr<ImageResource>> image_from_pixbuf(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return Error{"unsupported pixel layout"};
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  if (width <= 0 || height <= 0) return Error{"image width and height must be greater than zero"};
  // The length leaves out padding after the last row, so that row can be shorter than the
  // rowstride passed below.
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const gsize length = gdk_pixbuf_get_byte_length(pixbuf);
  auto rgba = ZM_TRY(pack_rgba({pixels, length}, uint32_t(width), uint32_t(height),
                               size_t(gdk_pixbuf_get_rowstride(pixbuf)), gdk_pixbuf_get_n_channels(pixbuf),
                               gdk_pixbuf_get_has_alpha(pixbuf)));
  return ImageResource::create(std::move(rgba), uint32_t(width), uint32_t(height));
}

GRef<GdkPixbuf> pixbuf_from_image(std::shared_ptr<const ImageResource> image) {
  // The row stride, width * 4, must fit an int: the widest accepted image, 536870911 pixels, gives
  // 2147483644.
  if (!image || image->width() > uint32_t(G_MAXINT / 4) || image->height() > uint32_t(G_MAXINT))
    return {};
  // The bytes hold a heap copy of the shared pointer, released with them.
  auto* hold = new std::shared_ptr<const ImageResource>(std::move(image));
  const ImageResource& img = **hold;
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      img.rgba().data(), img.rgba().size(),
      [](gpointer data) { delete static_cast<std::shared_ptr<const ImageResource>*>(data); }, hold);
  return GRef<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                   int(img.width()), int(img.height()),
                                                   int(img.width() * 4)));
}

}  // namespace zm
