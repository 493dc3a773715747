/*
 * Offers two link openers behind one interface, each a single shared object made on first use and
 * owned by its function.
 */
#include "shell/LinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopLinks final : public LinkOpener
{
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

class NoLinks final : public LinkOpener
{
public:
    bool open(const QUrl&) override { return false; }
};

} // namespace

LinkOpener& LinkOpener::desktop()
{
    static DesktopLinks links;
    return links;
}

LinkOpener& LinkOpener::none()
{
    static NoLinks nothing;
    return nothing;
}
