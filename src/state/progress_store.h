// The single owner of the player's progress: applies the progress rules to the held state and
// writes every change into the "progress" section of the state file.
#pragma once

#include "state/progress.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cellora {

class AppStorage;
class CurrentDay;

class ProgressStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

public:
    // Reads the "progress" section (the initial state without one), rolled over to the current
    // day; read again from the storage whenever the day changes. Reading writes nothing.
    ProgressStore(AppStorage &storage, CurrentDay &day, QObject *parent = nullptr);

    const ProgressState &state() const { return m_state; }
    // A stored section that fails to read makes the value an error (state() is then initial).
    // While it is, save, recordFinish and resetForReplay throw StateError "Saved progress
    // could not be read" and change nothing, so the stored section is never overwritten.
    bool hasError() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Stores the current state of a run; the picture moves to the end of "byId".
    void save(const std::string &id, const PictureProgress &progress);
    // Records a completed run once per run identifier. Throws ArgumentError "Only complete
    // pictures can be recorded" for an incomplete record or stars outside 1..3.
    void recordFinish(const std::string &id, const PictureProgress &progress, bool isDaily, int stars,
                      const std::string &today);
    // Starts a fresh run of a known picture, keeping its results.
    void resetForReplay(const std::string &id);
    QFuture<void> flush();

Q_SIGNALS:
    void changed();

private:
    void recompute();
    void refuseWhileUnreadable() const;
    void setState(ProgressState state);
    // Writes the held state into the storage, encoding again only the records marked stale;
    // `changed`, when an object, is toJson of the record of `changedId`, already made.
    void store(const std::string &changedId = {}, nlohmann::ordered_json changed = {});

    AppStorage &m_storage;
    CurrentDay &m_day;
    ProgressState m_state;
    QString m_error;
    // Each record's compact text in the section (its key, a colon, and dump of toJson), kept
    // between saves (its JSON is in the storage's section): a save re-encodes only the record it
    // changed, and the section's text is the kept texts joined, which the storage does on its
    // own thread.
    std::unordered_map<std::string, std::shared_ptr<const std::string>> m_texts;
    std::unordered_set<std::string> m_stale; // ids whose kept encoding is out of date
};

} // namespace cellora
