/*
 * Joins analytics and progress to restart a picture, and reads the sprites holder out of the
 * scope's properties.
 */
#include "screens/scope_holders.h"

#include "analytics/activities.h"
#include "app/app_scope.h"
#include "canvas/sprites.h"

namespace cellora {

void startReplay(AppScope &scope, const Catalogue &catalogue, const std::string &id)
{
    // An id the catalogue lacks is not counted, yet its progress is still reset.
    if (const PictureMeta *meta = catalogue.find(id))
        scope.analytics()->counts().replay(pictureActivity(meta->id, meta->category, meta->width, meta->height));
    scope.progress()->resetForReplay(id);
}

SpritesProvider *spritesOf(const AppScope *scope)
{
    return scope ? qobject_cast<SpritesProvider *>(scope->property("sprites").value<QObject *>()) : nullptr;
}

} // namespace cellora
