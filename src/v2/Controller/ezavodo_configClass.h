// The eZavodo configuration rows (EZAVODO_CONFIG) as an entity of the family: GET, POST and DELETE
// "api/v2/nimbrel/ezavodo/config", registered by the eZavodo route group through its ConfigRoutes hook.
#pragma once

struct TEntity;

namespace ezavodo_config {
// Registers the entity's pages and routes.
void Routes();
// The entity (for TRegisterRouters::Entity).
const TEntity& Entity();
}  // namespace ezavodo_config
