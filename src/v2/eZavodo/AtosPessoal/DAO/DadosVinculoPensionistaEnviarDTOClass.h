// The envelope DAO of the pensioners' bond data: the three-step family DAO over the data elements of
// TDadosVinculoPensionistaDTO_DAO (a control row per element with both a contract and a contract-position id).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TDadosVinculoPensionistaEnviarDTO_DAO final : public TAtosPessoalFamilyDAO {
public:
    using TAtosPessoalFamilyDAO::TAtosPessoalFamilyDAO;
};
