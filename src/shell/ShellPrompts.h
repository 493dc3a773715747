#pragma once

#include "shell/Navigation.h"
#include "shell/UserPrompts.h"

#include <QPointer>

class DialogRoutes;
class OverlayPanelViewModel;
class Router;
class Shell;
class SongActions;
class Toasts;

// The user prompts of the shell: its toasts, its overlay panel and its dialog
// routes. What it shows goes with the shell; afterwards it shows nothing.
class ShellPrompts final : public UserPrompts
{
public:
    ShellPrompts(Toasts* toasts, OverlayPanelViewModel* panel, DialogRoutes* dialogs, SongActions* actions);

    void showTextToast(const QString& text) override;
    void showSuccessToast(const QString& text) override;
    void showFailureToast(const QString& text) override;
    void showLoading() override;
    void showProgress(const QString& message, double progress) override;
    void dismissLoading() override;
    QCoro::Task<std::optional<QVariant>> showPanel(QString view, QVariantMap properties, bool asDialog) override;
    QCoro::Task<bool> confirm(QString text) override;
    QCoro::Task<std::optional<QString>> askText(QString title, QString initialText, QString hint) override;
    QCoro::Task<std::optional<QString>> chooseFile(QString title, bool save, QString suggestedName) override;

private:
    QPointer<Toasts> m_toasts;
    QPointer<OverlayPanelViewModel> m_panel;
    QPointer<DialogRoutes> m_dialogs;
    QPointer<SongActions> m_actions;
};

// The shell's router and link opener.
class ShellNavigation final : public Navigation
{
public:
    explicit ShellNavigation(Shell& shell);

    void push(const QString& location) override;
    void pushWith(const QString& location, const QVariant& extra) override;
    void pushNamed(const QString& name, const QVariantMap& query) override;
    bool openLink(const QString& address) override;

private:
    Shell& m_shell;
};

// The confirm dialog of a removal or deletion: Confirm in red with white text.
QCoro::Task<bool> confirmRemovalWith(OverlayPanelViewModel* panel, QString text);
// The playlist file dialog as a dialog route: the chosen file's path, or none.
QCoro::Task<std::optional<QString>> choosePlaylistFileWith(
    DialogRoutes* dialogs, QString title, bool save, QString name);
