// The save and share control's work: renders the artwork off the interface thread, hands it to
// the host, and says what the player is told. Dropped answers of a removed control stay silent.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class AppScope;
class PictureEntry;

// What the player is told after the host answered an export: the text key and its values;
// an empty key says nothing. Only a true answer is worth a word. A save names the folder when
// the host says where it went; a share says nothing unless it went to the clipboard, where
// nothing else would show that it happened (a share sheet speaks for itself).
struct ExportMessage
{
    QString key;
    QVariantMap values;
};
ExportMessage exportMessage(bool share, const QVariant &answer, const QString &savedFolder, bool clipboard);

// A folder as a grown-up would type it: the home folder written as "~".
QString displayFolder(const QString &folder);

class PictureExporter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY inputsChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY inputsChanged)
    // true: share; false: save.
    Q_PROPERTY(bool share READ share WRITE setShare NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The picture is loaded, so there is something to export.
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)

public:
    explicit PictureExporter(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_pictureId; }
    void setPictureId(const QString &id);
    bool share() const { return m_share; }
    void setShare(bool share);
    bool busy() const { return m_busy; }
    bool ready() const;

    // Exports once unless busy or the picture is missing. `anchor` is the control's box in
    // window coordinates (a rect), or nothing before the control is laid out.
    Q_INVOKABLE void run(const QVariant &anchor);

signals:
    void inputsChanged();
    void stateChanged();
    // A transient message for the player.
    void message(const QString &text);

private:
    void follow();
    void done(const ExportMessage &message);

    QPointer<AppScope> m_scope;
    QString m_pictureId;
    bool m_share = false;
    bool m_busy = false;
    QPointer<PictureEntry> m_entry;
};

} // namespace cellora
