#include "covers/CoverServices.h"

#include "covers/ImageCache.h"

ImageCache CoverServices::images() const
{
    return ImageCache(ImageCache::defaultFolder(), http);
}
