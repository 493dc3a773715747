/*
 * Holds a background image and blur as a draft beside the stored theme settings. The constructor
 * loads the draft from the settings, picking an image or setting the blur changes only the draft,
 * save writes it back, and reset clears both sides at once. Picked images live as copies in one
 * folder, which the destructor sweeps of what neither the draft nor the settings name.
 */
#include "shell/CustomBackgroundPageModel.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "preferences/AppSettings.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

CustomBackgroundPageModel::CustomBackgroundPageModel(
    AppSettings& settings, QString backgroundsFolder, Toasts* toasts, std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_folder(std::move(backgroundsFolder))
    , m_toasts(toasts)
    , m_nowMs(std::move(nowMs))
    , m_imagePath(settings.themeSettings.customBackground)
    , m_blur(settings.themeSettings.customBackgroundBlur.value_or(0))
{
    if (!m_nowMs)
        m_nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

CustomBackgroundPageModel::~CustomBackgroundPageModel()
{
    // After a reset with no further pick neither path exists, and the sweep spares nothing in the
    // folder.
    QStringList kept;
    if (m_imagePath)
        kept.append(*m_imagePath);
    if (m_settings.themeSettings.customBackground)
        kept.append(*m_settings.themeSettings.customBackground);
    cleanBackgrounds(m_folder, kept);
}

void CustomBackgroundPageModel::setBlur(double blur)
{
    // Stopping here keeps a two-way bound control from echoing the same value back as a new
    // change.
    if (blur == m_blur)
        return;
    m_blur = blur;
    Q_EMIT changed();
}

bool CustomBackgroundPageModel::pickImage(const QString& file)
{
    // Without its folder the copy would land wherever the program was started.
    if (m_folder.isEmpty())
        return false;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        logWarning(u"读取背景图片失败："_s + file);
        return false;
    }
    QDir().mkpath(m_folder);
    const QString target = QDir(m_folder).filePath(QString::number(m_nowMs()) + u".jpg"_s);
    // QSaveFile puts the file under its final name only on commit, so a failed write leaves no
    // partial image there.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) < 0 || !copy.commit()) {
        logWarning(u"保存背景图片失败："_s + target);
        return false;
    }
    // An earlier pick of this page that was never saved goes with the new one:
    // picking again and again leaves one unsaved file, not a pile.
    const std::optional<QString> saved = m_settings.themeSettings.customBackground;
    // With 100.jpg saved, picks copied as 200.jpg and then 300.jpg remove 200.jpg only. The saved
    // image, files outside the folder and the copy just written are spared.
    if (m_imagePath && m_imagePath != saved
        && QFileInfo(*m_imagePath).absolutePath() == QFileInfo(target).absolutePath() && *m_imagePath != target)
        QFile::remove(*m_imagePath);
    m_imagePath = target;
    Q_EMIT changed();
    return true;
}

void CustomBackgroundPageModel::save()
{
    m_settings.themeSettings.customBackground = m_imagePath;
    m_settings.themeSettings.customBackgroundBlur = m_blur;
    m_settings.saveThemeSettings();
    if (m_toasts)
        m_toasts->showSuccessToast(QCoreApplication::translate("CustomBackgroundPageModel", "Save Success"));
}

void CustomBackgroundPageModel::reset()
{
    m_settings.themeSettings.customBackground.reset();
    // An explicit zero is stored, the same blur the constructor assumes for an unset value.
    m_settings.themeSettings.customBackgroundBlur = 0.0;
    m_settings.saveThemeSettings();
    m_imagePath.reset();
    m_blur = 0;
    Q_EMIT changed();
    if (m_toasts)
        m_toasts->showSuccessToast(QCoreApplication::translate("CustomBackgroundPageModel", "Save Success"));
}

void CustomBackgroundPageModel::cleanBackgrounds(const QString& folder, const QStringList& kept)
{
    if (folder.isEmpty())
        return;
    QStringList keptPaths;
    // Kept paths are made absolute to match the form of the entries' paths, since the comparison
    // is by text.
    for (const QString& path : kept)
        keptPaths.append(QFileInfo(path).absoluteFilePath());
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (keptPaths.contains(entry.absoluteFilePath()))
            continue;
        // A link to a folder is removed as a file, so the folder it points to keeps its contents.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed) {
            logWarning(u"清理背景图片失败："_s + entry.absoluteFilePath());
            return;
        }
    }
}
