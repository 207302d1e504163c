#pragma once
// Every component type of the game, registered by name for the scene and templates.

namespace rt {
class TypeRegistry;
}

namespace game {
void RegisterGameTypes(rt::TypeRegistry& types);
}
