#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "shell/commands/image_data.h"
#include "base/gobject_ptr.h"
#include "base/result.h"

namespace zm {

// Copies a decoded pixbuf into a new image resource (packed, non-premultiplied
// RGBA, as gdk-pixbuf itself keeps them).
Result<std::shared_ptr<ImageResource>> image_from_pixbuf(GdkPixbuf* pixbuf);

// A pixbuf that reads the image's pixels in place. The pixbuf keeps the image
// alive, so the image may be closed by the page while the pixbuf is in use.
// Null for an image too large for the toolkit.
GRef<GdkPixbuf> pixbuf_from_image(std::shared_ptr<const ImageResource> image);

}  // namespace zm
