// What a picture tile shows: its picture's titles and details in the current language and its
// saved progress, followed as the record, the catalogue or the language change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class AppScope;

// The getters only return cached values; nothing is computed when QML reads a property. The
// setters and the connected sources refresh the cache, so a new displayed value has to be filled
// in recompute() and announced through changed.
class PictureTileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY inputsChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY inputsChanged)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(QString animatedLabel READ animatedLabel NOTIFY changed)
    Q_PROPERTY(bool animated READ animated NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY changed)
    Q_PROPERTY(int stars READ stars NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)

public:
    explicit PictureTileState(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_pictureId; }
    void setPictureId(const QString &id);

    bool known() const { return m_known; }
    QString title() const { return m_title; }
    QString details() const { return m_details; }
    QString accessibleName() const { return m_accessibleName; }
    QString animatedLabel() const { return m_animatedLabel; }
    bool animated() const { return m_animated; }
    bool finished() const { return m_finished; }
    bool inProgress() const { return m_inProgress; }
    int stars() const { return m_stars; }
    double fraction() const { return m_fraction; }

    // Goes to the picture's painting screen.
    Q_INVOKABLE void open() const;

signals:
    // Raised when the scope or picture id is replaced, before the displayed values have been
    // recomputed.
    void inputsChanged();
    // Raised after each recompute, even when the values came out the same.
    void changed();

private:
    void recompute();

    // A QPointer turns null when the scope is destroyed, which the code tests before each use.
    QPointer<AppScope> m_scope;
    QString m_pictureId;
    // True when the catalogue holds the picture id; the four texts are empty otherwise.
    bool m_known = false;
    QString m_title, m_details, m_accessibleName, m_animatedLabel;
    bool m_animated = false;
    bool m_finished = false;
    // Never true together with m_finished: a picture finished once stays finished while it is
    // being painted again.
    bool m_inProgress = false;
    // Best result, clamped to 0 to 3.
    int m_stars = 0;
    // Share of cells done, from 0 to 1; 0 when there is no record.
    double m_fraction = 0;
};

} // namespace cellora
