// An entity with hooks of its own, served by the entity controller like the HR tables: its validations
// stop a save or a delete before any statement runs, the steps around a save see and change the model,
// a failing batch reports its model, a batch lets its body go as it saves, and its own routes follow the
// family's. The entity is the absences' model under a base path of the test's. Last, the controller name of
// a table, as other code calls it.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "platform/web/Horse.h"
#include "src/controller/EntityController.h"
#include "src/v2/Controller/tbl_faltasClass.h"
#include "tests/fakes/CommitRefusal.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

const std::string kBase = "/api/v2/nimbrel/pyx/nbt_faltas_ganchos/";

// What the hooks saw, in order.
std::mutex gSeenMutex;
std::vector<std::string> gSeen;
std::vector<std::string> gBatchLeft;

void See(const std::string& what) {
    std::lock_guard lock(gSeenMutex);
    gSeen.push_back(what);
}

std::vector<std::string> Seen() {
    std::lock_guard lock(gSeenMutex);
    return gSeen;
}

// Refuses absences whose observation is "recusar", deletes without a contract and POSTs with the query
// key "admitir=nao"; stamps the user 77 on every save; answers GET "extra/" under the base path.
class THookedAbsences : public TEntityHooks {
public:
    TReturnError ValidateSave(TRequestRef, TModelBase& AModel, IConnection&) const override {
        TReturnError r;
        r.New();
        auto& absence = static_cast<TTblFaltasModelClass&>(AModel);
        if (absence.Fobservacao == "recusar") {
            r.status = false;
            r.add(&absence, "observacao", "Observação recusada.");
        }
        return r;
    }
    TReturnError ValidateDelete(TRequestRef req) const override {
        TReturnError r;
        r.New();
        if (!req.IsLive() || req.live->Query().Get("codigoContrato").empty()) {
            r.status = false;
            r.add(nullptr, "codigoContrato", "Informe o contrato.");
        }
        return r;
    }
    void BeforeSave(TRequestRef, TModelBase& AModel, IConnection&) const override {
        static_cast<TTblFaltasModelClass&>(AModel).Fusuario = 77;
    }
    void AfterSave(TRequestRef req, TModelBase& AModel, IConnection&) const override {
        See("saved " + std::to_string(static_cast<TTblFaltasModelClass&>(AModel).Fcodigo_contrato));
        // What is left of a batch's body: these hooks read none of it, so each item goes once it is a model.
        const json* body = req.IsLive() ? req.live->JsonBody() : nullptr;
        if (!body || !body->contains("modelArray")) return;
        int left = 0;
        for (auto& item : (*body)["modelArray"]) left += item.is_null() ? 0 : 1;
        std::lock_guard lock(gSeenMutex);
        gBatchLeft.push_back(std::to_string(left) + " items, " + std::to_string(req.live->Body().size()) + " bytes");
    }
    void AfterCommit(TRequestRef, TModelBase& AModel) const override {
        See("committed " + std::to_string(static_cast<TTblFaltasModelClass&>(AModel).Fcodigo_contrato));
    }
    bool AdmitSave(horse::THorseRequest& req, horse::THorseResponse& res) const override {
        if (req.Query().Get("admitir") != "nao") return true;
        res.Send(TReturnDefault::getReturn(false, "Gravação recusada.", "")).Status(403);
        return false;
    }
    void onException(TRequestRef, TModelBase* AModel, IConnection&) const override {
        See("failed " + (AModel ? std::to_string(static_cast<TTblFaltasModelClass*>(AModel)->Fmes) : std::string("-")));
    }
    void RegisterMoreRoutes(const TEntity& AEntity) const override {
        horse::THorseGroup(AEntity.BasePath).Get("extra/", [](horse::THorseRequest&, horse::THorseResponse& res) {
            res.Send(TReturnDefault::getReturn(true, "extra", "")).Status(200);
        });
    }
};

const THookedAbsences kHooks;
const TEntity kHooked{"api/v2/nimbrel/pyx/nbt_faltas_ganchos", &TTblFaltasModelClass::Meta, "TNbtHookedController", &kHooks};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new testing_support::TServerEnvironment([] { TEntityController::Registry(kHooked); }));

json Absence(int contract, int month, const std::string& remark = "") {
    return {{"codigoContrato", contract}, {"codigo", nullptr},      {"ano", 2024},         {"mes", month},
            {"tpLancamento", "D"},        {"inicioTpFalta", 0},     {"dataInicio", "04/03/2024"},
            {"fimTpFalta", 0},            {"justificativa", 0},     {"observacao", remark}};
}

httplib::Result Post(const json& body) { return ApiClient()->Post(kBase, body.dump(), "application/json"); }

int64_t Rows(int contract) {
    return TLibFunctionsDatabase::newConnection()
        ->GetValueFromSql("SELECT COUNT(*) AS N FROM TBL_FALTAS WHERE CODIGO_CONTRATO = " + std::to_string(contract))["N"]
        .ToInt64();
}

// An absence saved with this observation makes its transaction's commit fail.
const char* const kRefuseCommit = "recusar-commit";

class EntityHooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto admin = TLibFunctionsDatabase::newConnection();
        testing_support::InstallCommitRefusal(*admin);
        admin->ExecuteSql(
            "CREATE OR ALTER TRIGGER NBT_FALTAS_GANCHOS_RECUSA FOR TBL_FALTAS ACTIVE AFTER INSERT OR UPDATE AS "
            "DECLARE VARIABLE X INTEGER; BEGIN IF (NEW.OBSERVACAO = '" + std::string(kRefuseCommit) + "') THEN X = " +
            testing_support::RefuseCommitCall() + "; END");
    }
    void SetUp() override {
        Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO BETWEEN 700 AND 799");
        std::lock_guard lock(gSeenMutex);
        gSeen.clear();
        gBatchLeft.clear();
    }
};

}  // namespace

TEST_F(EntityHooks, TheStepsAroundASaveSeeAndChangeTheModel) {
    auto res = Post(Absence(700, 1));
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Body(res)["data"]["usuario"], 77);
    auto stored = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT USUARIO FROM TBL_FALTAS WHERE CODIGO_CONTRATO = 700");
    EXPECT_EQ(stored["USUARIO"].ToInt64(), 77);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"saved 700", "committed 700"}));
    // The family's entity of the same table has no hooks.
    auto plain = ApiClient()->Post("/api/v2/nimbrel/pyx/tbl_faltas/", Absence(701, 1).dump(), "application/json");
    ASSERT_EQ(plain->status, 200) << plain->body;
    EXPECT_EQ(Body(plain)["data"]["usuario"], 0);
}

TEST_F(EntityHooks, AValidationHookStopsTheSaveBeforeAnyStatement) {
    auto res = Post(Absence(710, 1, "recusar"));
    ASSERT_EQ(res->status, 400);
    EXPECT_EQ(Body(res)["error"], "Falha ao Atualizar o registro");
    EXPECT_EQ(Body(res)["data"], json::parse(R"([{"path":"observacao","message":"Observação recusada."}])"));
    EXPECT_EQ(Rows(710), 0);
    EXPECT_TRUE(Seen().empty());

    // In a batch, the refused item stops the batch; the failing model is reported and nothing is kept.
    auto batch = Post(json{{"modelArray", json::array({Absence(711, 1), Absence(711, 2, "recusar"), Absence(711, 3)})}});
    ASSERT_EQ(batch->status, 400);
    EXPECT_EQ(Body(batch)["error"], R"({"item":2})");
    EXPECT_EQ(Rows(711), 0);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"saved 711", "failed 2"}));
}

// The commit hook sees every saved model once the whole batch has committed, and never a batch that rolled
// back (above); a refused admission answers for itself before anything is read or written.
TEST_F(EntityHooks, TheCommitHookFollowsTheCommitAndTheAdmissionHookPrecedesEverything) {
    auto batch = Post(json{{"modelArray", json::array({Absence(740, 1), Absence(741, 1)})}});
    ASSERT_EQ(batch->status, 200) << batch->body;
    EXPECT_EQ(Seen(), (std::vector<std::string>{"saved 740", "saved 741", "committed 740", "committed 741"}));
    {
        // While the batch saves, neither the body's text nor the items already made into models are kept.
        std::lock_guard lock(gSeenMutex);
        EXPECT_EQ(gBatchLeft, (std::vector<std::string>{"1 items, 0 bytes", "0 items, 0 bytes"}));
    }

    {
        std::lock_guard lock(gSeenMutex);
        gSeen.clear();
    }
    auto refused = ApiClient()->Post(kBase + "?admitir=nao", Absence(742, 1).dump(), "application/json");
    ASSERT_EQ(refused->status, 403);
    EXPECT_EQ(Body(refused)["data"], "Gravação recusada.");
    EXPECT_EQ(Rows(742), 0);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(EntityHooks, ACommitTheDatabaseRefusesReachesNoCommitHook) {
    auto single = Post(Absence(750, 1, kRefuseCommit));
    ASSERT_EQ(single->status, 400) << single->body;
    auto batch = Post(json{{"modelArray", json::array({Absence(751, 1), Absence(751, 2, kRefuseCommit)})}});
    ASSERT_EQ(batch->status, 400) << batch->body;
    EXPECT_EQ(Rows(750) + Rows(751), 0);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"saved 750", "saved 751", "saved 751", "failed 2"}));
}

TEST_F(EntityHooks, AValidationHookStopsTheDelete) {
    ASSERT_EQ(Post(Absence(720, 1))->status, 200);
    auto refused = ApiClient()->Delete(kBase + "?mes=1");
    ASSERT_EQ(refused->status, 400);
    EXPECT_EQ(Body(refused)["error"], "Falha ao excluir o registro.");
    EXPECT_EQ(Rows(720), 1);
    ASSERT_EQ(ApiClient()->Delete(kBase + "?codigoContrato=720")->status, 200);
    EXPECT_EQ(Rows(720), 0);
}

TEST_F(EntityHooks, TheEntitysOwnRoutesFollowTheFamilys) {
    auto res = ApiClient()->Get(kBase + "extra/");
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(Body(res)["data"], "extra");
    std::vector<std::string> paths;
    for (auto& [method, path] : horse::THorse::Routes().List())
        if (path.rfind("/api/v2/nimbrel/pyx/nbt_faltas_ganchos", 0) == 0) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/v2/nimbrel/pyx/nbt_faltas_ganchos", "/api/v2/nimbrel/pyx/nbt_faltas_ganchos",
                                               "/api/v2/nimbrel/pyx/nbt_faltas_ganchos",
                                               "/api/v2/nimbrel/pyx/nbt_faltas_ganchos/extra"}));
}

// The controller's class name that other code calls serves the list's entity of its model.
TEST_F(EntityHooks, TheControllerNameOfATableServesItsEntity) {
    EXPECT_STREQ(TTblFaltasControllerV2Class::Entity().BasePath, "api/v2/nimbrel/pyx/tbl_faltas");
    EXPECT_STREQ(TTblFaltasControllerV2Class::Entity().ClassName, "TTblFaltasControllerV2Class");
    auto connection = TLibFunctionsDatabase::newConnection();
    connection->Starttransaction();
    TTblFaltasModelClass absence;
    absence.Fcodigo_contrato = 730;
    absence.Fano = 2024;
    absence.Fmes = 5;
    absence.Ftp_lancamento = "D";
    absence.Fdata_inicio = "06/05/2024";
    TReturnError saved = TTblFaltasControllerV2Class::save(nullptr, absence, connection);
    ASSERT_TRUE(saved.status) << saved.error();
    EXPECT_NE(absence.Fcodigo, kNoValue);
    TRequestContent request;
    request.query["codigocontrato"] = "730";
    auto found = TTblFaltasControllerV2Class::list(&request, connection);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(found->model(0).Fcodigo, absence.Fcodigo);
    EXPECT_EQ(found->model(0).Fusuario, 0);  // no hook of the test's entity ran
    EXPECT_TRUE(TTblFaltasControllerV2Class::DeleteRegister(&request, nullptr, connection, false).status);
    connection->CommitTransaction();
    EXPECT_EQ(Rows(730), 0);
}
