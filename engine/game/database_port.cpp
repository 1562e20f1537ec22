#include "game/database_port.h"

namespace qb {

SearchDatabase g_search_db;

}  // namespace qb
