// The servant records of one payroll: SP_EZAVODO_DTO_FPG_SER by the payroll's type and number (its
// envelope's), in the order of their contracts, each with its entries; Totalizar counts and sums them.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TFolhaPagamentoServidorDTO_Model;

class TFolhaPagamentoServidorDTO_DAO {
public:
    static const TAtosPessoalQuery& Query();
    // Entries sent, earnings ("P") and deductions ("D", exactly so) with their sums; other marks count as
    // sent only; an amount that does not read counts 0.
    static void Totalizar(TFolhaPagamentoServidorDTO_Model& ARecord);
};
