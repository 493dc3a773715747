/*
 * Builds the image cache and reads the custom source settings afresh at each call, from the
 * members handed in.
 */
#include "covers/CoverServices.h"

#include "covers/ImageCache.h"
#include "preferences/AppSettings.h"

ImageCache CoverServices::images() const
{
    return ImageCache(ImageCache::defaultFolder(), http);
}

CustomApiSettings CoverServices::customApiSettings() const
{
    return settings ? settings->customApiSettings : CustomApiSettings::groupAbsent();
}
