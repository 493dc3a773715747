#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class Toasts;

// The custom background page's state: the image it shows and its blur, read
// from the theme settings when it opens. A picked image is copied into the
// backgrounds folder; Save and Reset write the theme settings. When the page
// goes, every file of the folder is deleted except the page's image and the
// saved background, so leaving with an unsaved pick never loses the saved one.
class CustomBackgroundPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its page")
    Q_PROPERTY(QString imagePath READ imagePathText NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
public:
    // The clock of the copies' names (milliseconds); the wall clock when none.
    CustomBackgroundPageModel(AppSettings& settings, QString backgroundsFolder, Toasts* toasts,
        std::function<qint64()> nowMs = {}, QObject* parent = nullptr);
    ~CustomBackgroundPageModel() override;

    const std::optional<QString>& imagePath() const { return m_imagePath; }
    QString imagePathText() const { return m_imagePath.value_or(QString()); }
    double blur() const { return m_blur; }
    void setBlur(double blur);

    // Copies the image into the backgrounds folder as <now>.jpg; false when it
    // cannot be read or written (the page keeps its image).
    Q_INVOKABLE bool pickImage(const QString& file);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();

    // Deletes every entry directly inside the folder that is not one of the
    // kept paths; stops at the first failure (the rest waits for the next time).
    static void cleanBackgrounds(const QString& folder, const QStringList& kept);

Q_SIGNALS:
    void changed();

private:
    AppSettings& m_settings;
    QString m_folder;
    Toasts* m_toasts;
    std::function<qint64()> m_nowMs;
    std::optional<QString> m_imagePath;
    double m_blur = 0;
};
