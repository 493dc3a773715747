#pragma once

#include "library/LibraryHooks.h"
#include "shell/Scheduler.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The kinds of coloured toast, in their stored order.
enum class ToastKind { success = 0, information = 1, warning = 2, error = 3 };

// The pill colour of a kind; information and unknown values are blue.
QColor toastColor(int kind);

// Short feedback over every window layer: the coloured toasts, the one text
// toast that is replaced in place, and the loading overlay. Callers hand in
// texts already in the current language; only the default texts are chosen
// here. Every call returns at once.
class Toasts : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application shell")
    Q_PROPERTY(QString textToast READ textToast NOTIFY textToastChanged)
    Q_PROPERTY(bool textToastVisible READ textToastVisible NOTIFY textToastChanged)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY loadingChanged)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY loadingChanged)
    // Between 0 and 1, or below 0 when the loading overlay shows no progress.
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY loadingChanged)
public:
    static constexpr int textToastTime = 2000;
    static constexpr int kindToastTime = 2500;
    static constexpr int maxKindToasts = 3;

    enum Role { TextRole = Qt::UserRole + 1, KindRole, ColorRole, IconColorRole };

    explicit Toasts(Scheduler& scheduler, QObject* parent = nullptr);
    ~Toasts() override;

    Q_INVOKABLE void showSuccessToast(const QString& text);
    // No text shows "Unknown Error".
    void showFailureToast(const std::optional<QString>& text = std::nullopt);
    Q_INVOKABLE void showFailureToast(const QString& text) { showFailureToast(std::optional<QString>(text)); }
    Q_INVOKABLE void showWarningToast(const QString& text);
    Q_INVOKABLE void showTextToast(const QString& text);
    // No message shows "Loading..."; a progress outside 0..1 shows none.
    void showLoading(
        const std::optional<QString>& message = std::nullopt, std::optional<double> progress = std::nullopt);
    Q_INVOKABLE void showLoadingWith(const QString& message, double progress = -1);
    Q_INVOKABLE void hideLoading();
    void dismissLoading() { hideLoading(); }

    QString textToast() const { return m_textToast; }
    bool textToastVisible() const { return m_textToastVisible; }
    bool loadingVisible() const { return m_loadingVisible; }
    QString loadingMessage() const { return m_loadingMessage; }
    double loadingProgress() const { return m_loadingProgress; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textToastChanged();
    void loadingChanged();

private:
    struct KindToast
    {
        quint64 id;
        QString text;
        ToastKind kind;
        quint64 timer;
    };
    void showKindToast(ToastKind kind, const QString& text);
    void removeKindToast(quint64 id);
    void clearKindToasts();
    void hideTextToast();

    Scheduler& m_scheduler;
    QList<KindToast> m_kindToasts;
    quint64 m_nextToastId = 1;
    QString m_textToast;
    bool m_textToastVisible = false;
    std::optional<quint64> m_textToastTimer;
    bool m_loadingVisible = false;
    QString m_loadingMessage;
    double m_loadingProgress = -1;
};

// The library's toasts and loading overlay, drawn by the shell. Playback
// answers the queue questions once it installs its own.
class ShellLibraryHooks : public LibraryHooks
{
public:
    explicit ShellLibraryHooks(Toasts& toasts);
    void showTextToast(const QString& text) override;
    void showLoading(const QString& message, double progress) override;
    void dismissLoading() override;
    std::optional<QString> currentSongItemId() const override { return std::nullopt; }
    void loadCurrentSongDetails() override { }

private:
    QPointer<Toasts> m_toasts;
};
