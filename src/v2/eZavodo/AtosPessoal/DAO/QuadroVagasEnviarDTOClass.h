// The vacancy tables of a window: SP_EZAVODO_DTO_QUA_VAG_ENV in the order of their months. The lines are not
// tied to a table: every table carries all lines of the window, and its totals are the sums of their
// quantities (a line without a quantity adds 0). An acknowledged table gets a control row of its entity and
// one per line.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TQuadroVagasEnviarDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
};
