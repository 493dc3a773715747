/*
 * Gives code outside the shell a way to ask the user something or change the page without knowing
 * the shell's view models. Prompts are forwarded to the toasts, the overlay panel, the dialog
 * routes or the song actions, and navigation goes to the shell's router and link opening.
 * Questions are coroutines that resume with the answer, where an empty optional or false means
 * there was none. The same interfaces have silent versions, so callers can hold a reference
 * without testing for null.
 */
#include "shell/ShellPrompts.h"

#include "core/Texts.h"
#include "shell/DialogRoutes.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/SongActions.h"
#include "shell/Toasts.h"

#include <QColor>
#include <QCoreApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Answers at once as if the user had dismissed the question: `confirm` gives false, so a caller
// asking before a removal does not go ahead.
class NoPrompts final : public UserPrompts
{
public:
    void showTextToast(const QString&) override { }
    void showSuccessToast(const QString&) override { }
    void showFailureToast(const QString&) override { }
    void showLoading() override { }
    void showProgress(const QString&, double) override { }
    void dismissLoading() override { }
    QCoro::Task<std::optional<QVariant>> showPanel(QString, QVariantMap, bool) override { co_return std::nullopt; }
    QCoro::Task<bool> confirm(QString) override { co_return false; }
    QCoro::Task<std::optional<QString>> askText(QString, QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFile(QString, bool, QString) override { co_return std::nullopt; }
};

class NoNavigation final : public Navigation
{
public:
    void push(const QString&) override { }
    void pushWith(const QString&, const QVariant&) override { }
    void pushNamed(const QString&, const QVariantMap&) override { }
    bool openLink(const QString&) override { return false; }
};

} // namespace

UserPrompts& UserPrompts::none()
{
    // Made on the first call and shared by later callers; it has no state, so sharing it has no
    // effect on them.
    static NoPrompts nothing;
    return nothing;
}

Navigation& Navigation::none()
{
    static NoNavigation nowhere;
    return nowhere;
}

// Shows the question in the panel and waits. The panel is used just to start the wait, and the
// text is a copy that belongs to the coroutine.
QCoro::Task<bool> confirmRemovalWith(OverlayPanelViewModel* panel, QString text)
{
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/ConfirmQuestion.qml"_s);
    // These names are the properties handed to the dialog and must match what it declares. The
    // confirm colour reads as alpha FF, red F4, green 43, blue 36: an opaque red.
    content.properties = {
        { u"text"_s, text },
        { u"confirmText"_s, QCoreApplication::translate("ShellPrompts", "Confirm") },
        { u"confirmColor"_s, QColor(0xFFF44336) },
        { u"confirmTextColor"_s, QColor(Qt::white) },
    };
    const std::optional<QVariant> answer = co_await panel->showPanel(std::move(content), true);
    // A panel closed without an answer counts as no, as does an answer that converts to false.
    co_return answer && answer->toBool();
}

// One dialog serves opening and saving, told apart by `saving`. The result is a local path, or
// empty when nothing usable was chosen.
QCoro::Task<std::optional<QString>> choosePlaylistFileWith(
    DialogRoutes* dialogs, QString title, bool save, QString name)
{
    const QVariantMap properties {
        { u"title"_s, title },
        { u"saving"_s, save },
        { u"suggestedName"_s, name },
    };
    QCoro::Task<std::optional<QVariant>> route
        = dialogs->pushDialogRoute(QUrl(u"qrc:/Tolvane/PlaylistFileDialog.qml"_s), properties);
    const std::optional<QVariant> value = co_await std::move(route);
    if (!value)
        co_return std::nullopt;
    const QUrl url(value->toString());
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// The pointers are kept, not owned. Where one is null, the methods that need it do nothing or
// report no answer.
ShellPrompts::ShellPrompts(Toasts* toasts, OverlayPanelViewModel* panel, DialogRoutes* dialogs, SongActions* actions)
    : m_toasts(toasts)
    , m_panel(panel)
    , m_dialogs(dialogs)
    , m_actions(actions)
{
}

void ShellPrompts::showTextToast(const QString& text)
{
    if (m_toasts)
        m_toasts->showTextToast(text);
}

void ShellPrompts::showSuccessToast(const QString& text)
{
    if (m_toasts)
        m_toasts->showSuccessToast(text);
}

void ShellPrompts::showFailureToast(const QString& text)
{
    if (m_toasts)
        m_toasts->showFailureToast(text);
}

void ShellPrompts::showLoading()
{
    if (m_toasts)
        m_toasts->showLoading();
}

void ShellPrompts::showProgress(const QString& message, double progress)
{
    if (m_toasts)
        m_toasts->showLoadingWith(message, progress);
}

void ShellPrompts::dismissLoading()
{
    if (m_toasts)
        m_toasts->dismissLoading();
}

QCoro::Task<std::optional<QVariant>> ShellPrompts::showPanel(QString view, QVariantMap properties, bool asDialog)
{
    // Panels go through the song actions and not straight to the overlay panel, unlike `confirm`.
    // After the wait no member is touched.
    QPointer<SongActions> actions = m_actions;
    if (!actions)
        co_return std::nullopt;
    co_return co_await actions->showPanel(std::move(view), std::move(properties), asDialog);
}

QCoro::Task<bool> ShellPrompts::confirm(QString text)
{
    QPointer<OverlayPanelViewModel> panel = m_panel;
    // A missing panel gives the same false as a refusal, so the caller cannot tell the two apart.
    if (!panel)
        co_return false;
    co_return co_await confirmRemovalWith(panel, std::move(text));
}

QCoro::Task<std::optional<QString>> ShellPrompts::askText(QString title, QString initialText, QString hint)
{
    QPointer<DialogRoutes> dialogs = m_dialogs;
    if (!dialogs)
        co_return std::nullopt;
    // The strings are the coroutine's own copies, so they can be moved on.
    co_return co_await dialogs->askText(std::move(title), std::move(initialText), std::move(hint));
}

QCoro::Task<std::optional<QString>> ShellPrompts::chooseFile(QString title, bool save, QString suggestedName)
{
    QPointer<DialogRoutes> dialogs = m_dialogs;
    // Without dialog routes the result is the same as for a cancelled choice.
    if (!dialogs)
        co_return std::nullopt;
    co_return co_await choosePlaylistFileWith(dialogs, std::move(title), save, std::move(suggestedName));
}

// Built inside the shell's constructor, so it must do no more than store the reference; the router
// is fetched anew on each call.
ShellNavigation::ShellNavigation(Shell& shell)
    : m_shell(shell)
{
}

void ShellNavigation::push(const QString& location)
{
    m_shell.router()->push(location);
}

void ShellNavigation::pushWith(const QString& location, const QVariant& extra)
{
    m_shell.router()->push(location, extra);
}

void ShellNavigation::pushNamed(const QString& name, const QVariantMap& query)
{
    // The query is the third argument; the second is left empty.
    m_shell.router()->pushNamed(name, {}, query);
}

bool ShellNavigation::openLink(const QString& address)
{
    // Uses the variant that returns the outcome, since the shell's own `openLink` drops it.
    return m_shell.openLinkAnswered(address);
}
