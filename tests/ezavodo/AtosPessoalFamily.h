// Two small personnel-acts families for the tests, of the shape the product's families have:
//   - "testeato": one step, synchronous; each row of TESTE_ATO is posted on its own to
//     /atosdepessoal/testeato/enviar and marked with one control row when accepted;
//   - "testepacote": a background partial send; the rows go in envelopes of RegistrosPorEnvio under a
//     package key, the finish closes the package and marks every row, progress goes to the hub.
// Rows of TESTE_ATO with ENTIDADE_ID: the entity a control row records; NOME "falha-lista" makes the
// listing fail, "falha-marca" the control row of that row.
#pragma once

#include "RadOzar/VariablesClass.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FinalizarEnvioDTOClass.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace testing_support {

class TTesteAtoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TTesteAtoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, nome, NoFlags, "nome")
    NB_FIELD_JSON(int32_t, valor, NoFlags, "valor")
    NB_FIELD_JSON(std::string, campoVersao2, NoFlags, "campoVersao2")
};
class TTesteAtoDTO_List : public TAtosPessoalModelList<TTesteAtoDTO_Model> {};

// An envelope of a package: {"dados": [records]}, of which only the array is posted.
class TTesteEnvelope_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TTesteEnvelope_Model, TAtosPessoalModelEx, NoTable())
    nlohmann::ordered_json PayloadJson() const override {
        nlohmann::ordered_json dados = nlohmann::ordered_json::array();
        for (auto& d : Dados) dados.push_back(d->PayloadJson());
        return {{"dados", dados}};
    }
    std::vector<std::unique_ptr<TTesteAtoDTO_Model>> Dados;
};
class TTestePacote_List : public TAtosPessoalModelList<TTesteEnvelope_Model> {
public:
    TFinalizarEnvioDTO_Model Finish;
};

// Whether the last listing found its run's own connection as the thread's framework connection.
inline std::atomic<int>& ListingSawItsConnection() {
    static std::atomic<int> seen{-1};
    return seen;
}
inline void NoteFrameworkConnection(const TRecParamsAtosPessoal& AParams) {
    TVariables* current = TVariables::Current();
    ListingSawItsConnection() = current && AParams.Connection && current->SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection == AParams.Connection;
}

inline std::vector<std::unique_ptr<TTesteAtoDTO_Model>> ReadTesteAto(IConnection& AConnection) {
    std::vector<std::unique_ptr<TTesteAtoDTO_Model>> rows;
    auto ds = AConnection.GetDataSet("SELECT ID, ENTIDADE_ID, NOME, VALOR FROM TESTE_ATO ORDER BY ID", true);
    auto& d = ds->DataSet();
    for (d.First(); !d.Eof(); d.Next()) {
        if (d.FieldByName("NOME").AsString() == "falha-lista") throw std::runtime_error("Falha ao listar os atos.");
        auto m = std::make_unique<TTesteAtoDTO_Model>();
        m->FID = d.FieldByName("ID").AsInteger();
        m->FENTIDADE_ID = d.FieldByName("ENTIDADE_ID").AsInteger();
        m->FTBL_CONTRATO_ID = m->FID;
        // Too long for its column: the mark of this row fails.
        m->FREMESSA_ORIGEM_SIGLA = d.FieldByName("NOME").AsString() == "falha-marca" ? std::string(40, 'X') : "TST";
        m->Fnome = d.FieldByName("NOME").AsString();
        m->Fvalor = d.FieldByName("VALOR").IsNull() ? kNoValue : d.FieldByName("VALOR").AsInteger();
        m->FcampoVersao2 = "v2-" + std::to_string(m->FID);
        rows.push_back(std::move(m));
    }
    return rows;
}

inline void MarkTesteAto(const TRecParamsAtosPessoal& AParams, const TTesteAtoDTO_Model& ARecord) {
    if (AParams.DAO.RemessaID <= 0 || ARecord.FTBL_CONTRATO_ID <= 0) return;
    TEZAVODO_REMESSA_CTR_Model row;
    row.FID = -1;
    row.FREMESSA_ORIGEM_SIGLA = ARecord.FREMESSA_ORIGEM_SIGLA;
    row.FEZAVODO_REMESSA_ID = AParams.DAO.RemessaID;
    row.FENTIDADE_ID = ARecord.FENTIDADE_ID;
    row.FTBL_CONTRATO_ID = ARecord.FTBL_CONTRATO_ID;
    row.FSTATUS = 1;
    TEZAVODO_REMESSA_CTR_DAO::SaveModel(AParams.Connection, row);
}

class TTesteAtoDTO_DAO : public TAtosPessoalDAO<TTesteAtoDTO_Model, TTesteAtoDTO_List> {
public:
    std::unique_ptr<TModelListBase> GetList() override {
        NoteFrameworkConnection(FParams);
        auto list = std::make_unique<TTesteAtoDTO_List>();
        for (auto& row : ReadTesteAto(*FParams.Connection)) list->Add(std::move(row));
        return list;
    }
    nlohmann::ordered_json UpdateJSONByVersion(nlohmann::ordered_json AJSON, TeZavodoVersion AVersion) override {
        if (AVersion != TeZavodoVersion::tevV2) AJSON.erase("campoVersao2");
        return AJSON;
    }
    void UpdateIDRemessa() override {
        MarkTesteAto(FParams, *static_cast<TTesteAtoDTO_Model*>(FParams.DAO.Model));
    }
};

class TTestePacoteDTO_DAO : public TAtosPessoalDAO<TTesteEnvelope_Model, TTestePacote_List> {
public:
    std::unique_ptr<TModelListBase> GetList() override {
        NoteFrameworkConnection(FParams);
        auto rows = ReadTesteAto(*FParams.Connection);
        auto list = std::make_unique<TTestePacote_List>();
        const size_t per = FParams.DAO.RegistrosPorEnvio > 0 ? FParams.DAO.RegistrosPorEnvio : 50;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i % per == 0) list->Add(std::make_unique<TTesteEnvelope_Model>());
            static_cast<TTesteEnvelope_Model&>(*list->ModelList().back()).Dados.push_back(std::move(rows[i]));
        }
        list->Finish.FquantidadeRegistros = static_cast<int32_t>(rows.size());
        FParams.SetObjects.ModelEnd = &list->Finish;
        FParams.DAO.TotalRegistros = static_cast<int32_t>(rows.size());
        return list;
    }
    void UpdateIDRemessa() override {
        for (auto& d : static_cast<TTesteEnvelope_Model*>(FParams.DAO.Model)->Dados) MarkTesteAto(FParams, *d);
    }
};

inline const TAtosPessoalFamily& TesteAtoFamily() {
    static const TAtosPessoalFamily family{.ClassName = "TTesteAtoDTO_Controller",
                                           .Resource = "testeato",
                                           .Send = "/atosdepessoal/testeato/enviar",
                                           .Evento = "TESTE ATO"};
    return family;
}
inline const TAtosPessoalFamily& TestePacoteFamily() {
    static const TAtosPessoalFamily family{.ClassName = "TTestePacoteDTO_Controller",
                                           .Resource = "testepacote",
                                           .Start = "/atosdepessoal/testepacote/iniciarEnvio",
                                           .Send = "/atosdepessoal/testepacote/enviarParcial",
                                           .End = "/atosdepessoal/testepacote/finalizarEnvio",
                                           .Cancel = "/servicosGerais/cancelarEnvioParcial",
                                           .Evento = "TESTE PACOTE",
                                           .Background = true};
    return family;
}

inline void TesteAtoGET(THorseRequest& Req, THorseResponse& Res) {
    TAtosPessoalController::SendRoute<TTesteAtoDTO_DAO>(Req, Res, TesteAtoFamily());
}
inline void TestePacoteGET(THorseRequest& Req, THorseResponse& Res) {
    TAtosPessoalController::SendRoute<TTestePacoteDTO_DAO>(Req, Res, TestePacoteFamily());
}

}  // namespace testing_support
