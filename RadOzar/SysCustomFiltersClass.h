// Saved filters: the fields a filter can be saved for, and the filter language that turns what a user typed
// ("1;3-5;*7") into an SQL condition on a field.
#pragma once

#include <string>

// The fields of a saved filter; the ordinal is what SYS_CUSTOM_FILTERS.ENUM stores. fcfNone stands for no
// particular field.
enum class TFieldCustomFilter {
    fcfNone, fcfAdiantamento, fcfAfastamento, fcfCargo, fcfCargoPortaria, fcfCategoriaCurso, fcfClasseNivel,
    fcfClassificacao, fcfConfigDotacao, fcfContrato, fcfCurso, fcfDepartamento, fcfDesconto, fcfEspecialidade,
    fcfEstrutura, fcfFolhaLote, fcfFuncionario, fcfGrupo, fcfInstrutor, fcfJustificativa, fcfLei, fcfLote,
    fcfPrevidencia, fcfProvento, fcfRPA, fcfRubrica, fcfSecretaria, fcfSetor, fcfTipoFlpagto, fcfTipoLote,
    fcfUnidadeGestora, fcfAtivos, fcfCRM, fcfBanco, fcfResponsavel, fcfPagamentoFundeb,
    fcfVersaoCalculoPatronal, fcfConvenioBanco, fcfRescisaoOmitida, fcfSexo, fcfCodigoReduzido,
    fcfTipoEnvioSiope, fcfIdadeDependente, fcfESocialEventos, fcfTipoProvimento, fcfFaltasJustificativas,
};
using enum TFieldCustomFilter;

class TSYS_CUSTOM_FILTERS_DAO {
public:
    // The condition on `AField` (used as given) for a filter text: values and ranges separated by ";",
    // "*" excluding an item ("*7", "*10-12"), "a-b" an inclusive range in either order, "-5" a negative
    // value. Blanks are ignored; a trailing "*" or "-" is dropped; empty items are skipped. Every value and
    // range bound must be an integer, since the text becomes SQL: anything else raises
    // "'<item>' is not a valid integer value". An empty or blank text gives an empty condition.
    static std::string MakeFilter(const std::string& AField, const std::string& AContent);
};
