#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/LancamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorEnviarDTOClass.h"

#include <stdexcept>

TFolhaPagamentoServidorEnviarDTO_DAO::TFolhaPagamentoServidorEnviarDTO_DAO(const TAtosPessoalFamilyDef& AFamily)
    : TAtosPessoalFamilyDAO(AFamily) {}

const TAtosPessoalQuery& TFolhaPagamentoServidorEnviarDTO_DAO::Query() {
    // The sequence number and the payroll type are the run's (set per call, as constants of a copy).
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_FPG_SER_ENV", TFolhaPagamentoServidorEnviarDTO_Model::Meta,
        {TAtosPessoalArg::Constant(0), TAtosPessoalArg::Constant(0)},
        {"FOLHA_SEQUENCIA", "FOLHA_TIPO", "FOLHA_NUMERO", "QTDEREGISTROSDESCONTOS", "QTDEREGISTROSPROVENTOS",
         "QTDEREGISTROSENVIADOS", "TOTALDESCONTOS", "TOTALPROVENTOS"},
        "SEL.REFERENCIA, SEL.FOLHA_SEQUENCIA", {},
        {{"FOLHA_SEQUENCIA", "FOLHA_SEQUENCIA"}, {"FOLHA_TIPO", "FOLHA_TIPO"}, {"FOLHA_NUMERO", "FOLHA_NUMERO"}},
        nullptr, 3};
    return query;
}

int32_t TFolhaPagamentoServidorEnviarDTO_DAO::GetUltimaFolhaSequencia(const TAtosPessoalCall& ACall) {
    auto ds = ACall.Connection->GetDataSet(
        "SELECT COALESCE(MAX(C.FOLHA_SEQUENCIA), 0) AS FOLHA_SEQUENCIA FROM EZAVODO_REMESSA_CTR C "
        "LEFT JOIN PYX_ENTIDADE_SEFIP E ON E.ES_CODIGO = C.ENTIDADE_ID "
        "WHERE C.REMESSA_ORIGEM_SIGLA = :SIGLA AND C.REFERENCIA BETWEEN :INICIO AND :FIM AND E.CODIGO_UG = :CODIGO_UG",
        false);
    ds->addParameter("SIGLA", TValue::Text("FPG.SER.ENV"));
    ds->addParameter("INICIO", TValue::Date(ACall.Inicio));
    ds->addParameter("FIM", TValue::Date(ACall.Fim));
    ds->addParameter("CODIGO_UG", TValue::Text(ACall.CodigoUG));
    ds->open();
    auto& d = ds->DataSet();
    d.First();
    return d.Eof() || d.FieldByName("FOLHA_SEQUENCIA").IsNull() ? 0 : d.FieldByName("FOLHA_SEQUENCIA").AsInteger();
}

std::unique_ptr<TModelListBase> TFolhaPagamentoServidorEnviarDTO_DAO::GetList() {
    try {
        const TAtosPessoalCall call = RequestCall(FParams, TAtosPessoalWindow::AfterThresholdWholeMonth);
        CheckUnit(FParams, call.CodigoUG);
        const auto& numbers = FParams.Arrays.ArrInteger;
        const int32_t type = numbers.size() > 0 ? numbers[0] : 0;
        const int32_t number = numbers.size() > 1 ? numbers[1] : 0;
        TAtosPessoalQuery envelopes = Query();
        envelopes.Args = {TAtosPessoalArg::Constant(GetUltimaFolhaSequencia(call) + 1), TAtosPessoalArg::Constant(type)};
        auto list = std::make_unique<TFolhaPagamentoServidorEnviarDTO_List>();
        for (auto& row : Read(envelopes, call)) {
            auto& envelope = static_cast<TFolhaPagamentoServidorEnviarDTO_Model&>(*row);
            if (number <= 0 || envelope.FFOLHA_NUMERO == number) list->ModelList().push_back(std::move(row));
        }
        if (FParams.Process.Tag == kListRecords) return list;

        auto& finish = list->Finish;
        int32_t records = 0;
        std::vector<std::unique_ptr<TModelBase>> kept;
        for (auto& item : list->ModelList()) {
            auto& envelope = static_cast<TFolhaPagamentoServidorEnviarDTO_Model&>(*item);
            envelope.FFolhaPagamentoServidorDTO_Array = Read(TFolhaPagamentoServidorDTO_DAO::Query(), call, &envelope);
            envelope.FqtdeRegistrosDescontos = envelope.FqtdeRegistrosProventos = envelope.FqtdeRegistrosEnviados = 0;
            envelope.FtotalDescontos = envelope.FtotalProventos = 0;
            for (auto& r : envelope.FFolhaPagamentoServidorDTO_Array) {
                auto& record = static_cast<TFolhaPagamentoServidorDTO_Model&>(*r);
                TFolhaPagamentoServidorDTO_DAO::Totalizar(record);
                envelope.FqtdeRegistrosEnviados += record.FqtdeRegistrosEnviados;
                envelope.FqtdeRegistrosDescontos += record.FqtdeRegistrosDescontos;
                envelope.FqtdeRegistrosProventos += record.FqtdeRegistrosProventos;
                envelope.FtotalDescontos += record.FtotalDescontos;
                envelope.FtotalProventos += record.FtotalProventos;
            }
            // An envelope without records is not posted (it would go out as {}), and does not end the type.
            if (envelope.FFolhaPagamentoServidorDTO_Array.empty()) continue;
            records += static_cast<int32_t>(envelope.FFolhaPagamentoServidorDTO_Array.size());
            finish.FquantidadeRegistrosProventos += envelope.FqtdeRegistrosProventos;
            finish.FquantidadeRegistrosDescontos += envelope.FqtdeRegistrosDescontos;
            finish.FquantidadeRegistrosEnviados += envelope.FqtdeRegistrosEnviados;
            finish.FValorTotalProventos += envelope.FtotalProventos;
            finish.FValorTotalDescontos += envelope.FtotalDescontos;
            kept.push_back(std::move(item));
        }
        list->ModelList() = std::move(kept);
        finish.FsomatorioProventos = TAtosPessoalAmounts::Format(finish.FValorTotalProventos);
        finish.FsomatorioDescontos = TAtosPessoalAmounts::Format(finish.FValorTotalDescontos);
        FParams.DAO.TotalRegistros = records;
        FParams.SetObjects.ModelEnd = &finish;
        return list;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void TFolhaPagamentoServidorEnviarDTO_DAO::UpdateIDRemessa() {
    const int32_t remessa = FParams.DAO.RemessaID;
    const auto* envelope = dynamic_cast<const TFolhaPagamentoServidorEnviarDTO_Model*>(FParams.DAO.Model);
    if (remessa <= 0 || !envelope) return;
    std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>> rows;
    auto own = ControlRow(Query(), *envelope, remessa);
    if (!own) return;
    rows.push_back(std::move(own));
    for (const auto& item : envelope->FFolhaPagamentoServidorDTO_Array) {
        const auto& record = static_cast<const TFolhaPagamentoServidorDTO_Model&>(*item);
        auto row = ControlRow(TFolhaPagamentoServidorDTO_DAO::Query(), record, remessa);
        if (!row) continue;
        rows.push_back(std::move(row));
        // One entry row per record: its first entry's.
        if (!record.FLancamentoServidorDTO_Array.empty())
            if (auto entry = ControlRow(TLancamentoServidorDTO_DAO::Query(), *record.FLancamentoServidorDTO_Array.front(), remessa))
                rows.push_back(std::move(entry));
    }
    SaveControlModels(FParams, rows, FFamily.ClassName);
}
