// Services from the layers below the interface, made known to QML by name so that screens can
// declare them as typed required properties. None can be created from QML.
#pragma once

#include "l10n/localization_context.h"
#include "state/app_storage.h"
#include "state/artwork_providers.h"
#include "state/current_day.h"
#include "state/daily_picture_provider.h"
#include "state/progress_store.h"
#include "state/settings_store.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace cellora {

// Carries no state: its macros register cellora::L10n from here instead of from the service's own
// class. Screens write the element name as the type of a required property, so renaming it breaks
// them.
struct L10nForeign
{
    // Gives the struct the meta-object that type registration reads, without making it a QObject.
    Q_GADGET
    QML_FOREIGN(cellora::L10n)
    QML_NAMED_ELEMENT(L10n)
    QML_UNCREATABLE("Texts come from the locale")
};

// The uncreatable text is the engine's error message when a QML document tries to instantiate the
// element; a property of this type can still hold an object made in C++.
struct AppStorageForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::AppStorage)
    QML_NAMED_ELEMENT(AppStorage)
    QML_UNCREATABLE("The storage belongs to the application scope")
};

struct CurrentDayForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::CurrentDay)
    QML_NAMED_ELEMENT(CurrentDay)
    QML_UNCREATABLE("The day belongs to the application scope")
};

struct ProgressStoreForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::ProgressStore)
    QML_NAMED_ELEMENT(ProgressStore)
    QML_UNCREATABLE("Progress belongs to the application scope")
};

// Being uncreatable blocks instances only; enums that the class exposes to the meta-object can
// still be named through the element.
struct SettingsStoreForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::SettingsStore)
    QML_NAMED_ELEMENT(SettingsStore)
    QML_UNCREATABLE("Settings belong to the application scope")
};

struct DailyPictureProviderForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::DailyPictureProvider)
    QML_NAMED_ELEMENT(DailyPictureProvider)
    QML_UNCREATABLE("The daily picture belongs to the application scope")
};

struct CompletedArtworkProviderForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::CompletedArtworkProvider)
    QML_NAMED_ELEMENT(CompletedArtworkProvider)
    QML_UNCREATABLE("The archive belongs to the application scope")
};

// Registered apart from CompletedArtworkProvider, so a screen can require either one without the
// other.
struct ArtworkArchiveErrorProviderForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::ArtworkArchiveErrorProvider)
    QML_NAMED_ELEMENT(ArtworkArchiveErrorProvider)
    QML_UNCREATABLE("The archive's failure belongs to the application scope")
};

// QML_FOREIGN names a single class, hence one struct for each service, with an element name unique
// in the module.
struct CompletedArtworkReconciliationProviderForeign
{
    Q_GADGET
    QML_FOREIGN(cellora::CompletedArtworkReconciliationProvider)
    QML_NAMED_ELEMENT(CompletedArtworkReconciliationProvider)
    QML_UNCREATABLE("The reconciliation belongs to the application scope")
};

} // namespace cellora
