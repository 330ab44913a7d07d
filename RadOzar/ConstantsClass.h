// The framework's shared enumerations, records and mapping attributes. Other units of the framework
// build on it; it depends on nothing of the framework.
#pragma once

// Sort direction of the dictionaries' sorted copies.
enum class TSortOrder { tsoAscendent, tsoDescendent };
