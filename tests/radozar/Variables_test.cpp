// The framework's variables: the state of creation, the button images, and the stopwatch log.
#include "RadOzar/MessageClass.h"
#include "RadOzar/VariablesClass.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(FrameworkVariables, CreationGivesTheAnonymousUserAndTheDefaults) {
    TVariables v;
    const auto& user = v.SystemInformation.User;
    EXPECT_EQ(user.ID, -1);
    EXPECT_EQ(user.GrupoID, -1);
    EXPECT_EQ(user.ProfissionalID, -1);
    EXPECT_TRUE(user.Name.empty());
    EXPECT_FALSE(user.Administrator);
    // Compares addresses: the user's and the system's Config point to the objects that v itself
    // holds, so a change made through one path is seen through the other.
    EXPECT_EQ(user.Config, &v.UserConfig());
    EXPECT_EQ(v.SystemInformation.Config, &v.SystemConfig());
    EXPECT_FALSE(v.SystemInformation.Station.IsCPUDeveloper);
    EXPECT_EQ(v.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection, nullptr);
    EXPECT_EQ(v.SelectorFieldName, "Selector");
    EXPECT_EQ(v.EstabelecimentoSelecionado, 1);
    EXPECT_EQ(v.APL_DB_VERSION_MINIMAL, 999999);
    EXPECT_EQ(v.IMP_Model, "Argox OS-214 Plus");
    EXPECT_EQ(v.CorFoco, 0x9CDEF7u);
    EXPECT_FALSE(v.SystemInDebug);
    EXPECT_TRUE(v.SystemActiveThreadPing);
    EXPECT_FALSE(v.SYS_MODULE.empty());
    // The path brings its own closing slash, so a file name can be joined on directly.
    EXPECT_EQ(v.SYS_PATH.back(), '/');
    // The date changes with the build or the day, so only its length is checked.
    EXPECT_EQ(v.SystemInformation.Station.SystemOperation.Application.AppDate.size(), 10u);
}

TEST(FrameworkVariables, ButtonImagesByNameAndStatus) {
    // A table built in memory stands for the query's result. The values of each row follow the
    // order in which the fields were added.
    TMemDataSet images;
    for (const char* name : {"NomeBotao", "IDStatus", "Arquivo"}) {
        platform::db::TFieldDef def;
        def.Name = name;
        images.AddField(def);
    }
    images.AppendRow({TValue::Text("Salvar"), TValue::Int(1), TValue::Bytes("png-1")});
    images.AppendRow({TValue::Text("Excluir"), TValue::Int(2), TValue::Bytes("png-2")});
    TVariables v;
    v.FillDictImageResource(images);
    // The name is found in any case, and the status is part of the key.
    EXPECT_EQ(v.GetImageResource("salvar", 1), "png-1");
    // Status 2 falls back to status 1; any other status does not.
    EXPECT_EQ(v.GetImageResource("SALVAR", 2), "png-1");
    EXPECT_EQ(v.GetImageResource("Salvar", 3), "");
    EXPECT_EQ(v.GetImageResource("Excluir", 2), "png-2");
    // A second fill does not replace the images: a name and status already present raise an error.
    EXPECT_THROW(v.FillDictImageResource(images), std::runtime_error);  // the same keys again
}

TEST(FrameworkVariables, TheStopwatchLogsOnlyInDebugButTheLogIsShownWhenAsked) {
    std::vector<TRecMessageParams> shown;
    auto previous = TRadOzarMessage::SetSink([&](const TRecMessageParams& p) {
        shown.push_back(p);
        return TModalResult(1);
    });
    TVariables v;
    // Outside debug mode the action leaves no line in DOF, and false as the last argument shows no
    // message.
    v.StopwatchAction("carga", TTypeStopwatchAction::tsaStart, false);
    EXPECT_TRUE(v.DOF.empty());
    // True shows the message even though the log is empty.
    v.StopwatchAction("carga", TTypeStopwatchAction::tsaStop, true);
    EXPECT_TRUE(v.DOF.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].PMessage, "Clique no botão Detalhes (abaixo) e veja o DOF.");

    v.SystemInDebug = true;
    v.StopwatchAction("carga", TTypeStopwatchAction::tsaStart, false);
    v.StopwatchAction("carga", TTypeStopwatchAction::tsaStop, false);
    v.StopwatchAction("carga", TTypeStopwatchAction::tsaReset, true);
    ASSERT_EQ(v.DOF.size(), 3u);
    // The start and stop lines carry a time that differs from run to run, so only their beginning
    // is compared. The reset line holds zero and can be compared whole.
    EXPECT_EQ(v.DOF[0].rfind("carga - Start: ", 0), 0u) << v.DOF[0];
    EXPECT_EQ(v.DOF[1].rfind("carga - Stop.: ", 0), 0u) << v.DOF[1];
    EXPECT_EQ(v.DOF[2], "carga - Reset:   0.0000 minutes");
    ASSERT_EQ(shown.size(), 2u);
    // The log travels in the message's additional text, apart from the main text.
    EXPECT_NE(shown[1].PMessageAdd.find("carga - Reset"), std::string::npos);
    TRadOzarMessage::SetSink(previous);
}

// The gateway socket: none on the server (no maker); with a maker, made once for the framework user and
// connected when it is not; a failing step keeps none.
TEST(Variables, GatewaySocketIsMadeOnFirstUseAndDroppedOnFailure) {
    // The counter lives outside the fake, because the variables own the socket and the test has to
    // count without reaching into it.
    struct TFake : IXvGatewaySocket {
        bool connected = false;
        int* connects;
        explicit TFake(int* c) : connects(c) {}
        bool Connected() const override { return connected; }
        bool Connect() override {
            ++*connects;
            return connected = true;
        }
    };
    // The maker is static and shared by all instances, so it is put back at the end for the tests
    // that follow.
    const TXvGatewaySocketMaker saved = TVariables::XvGatewaySocketMaker;
    TVariables v;
    TVariables::XvGatewaySocketMaker = nullptr;
    EXPECT_EQ(v.XVSocket(), nullptr);

    int made = 0, connects = 0;
    TXvGatewaySocketParams seen;
    TVariables::XvGatewaySocketMaker = [&](const TXvGatewaySocketParams& p) {
        ++made;
        seen = p;
        return std::unique_ptr<IXvGatewaySocket>(std::make_unique<TFake>(&connects));
    };
    v.SystemInformation.Entity.Codigo = "abc";  // not an integer: the step raises
    // The error does not reach the caller, who gets null. The failure comes before the maker is
    // called, since `made` is still only 1 after the later success.
    EXPECT_EQ(v.XVSocket(), nullptr);
    v.SystemInformation.Entity.Codigo = "12";
    v.SystemInformation.Entity.SACCodigo = 5;
    v.SystemInformation.Station.SystemOperation.Application.SACSystemID = 7;
    v.SystemInformation.User.Name = "jo#ao";
    IXvGatewaySocket* socket = v.XVSocket();
    ASSERT_NE(socket, nullptr);
    // The second call gives the same socket and does not connect again, because the fake now
    // reports that it is connected.
    EXPECT_EQ(v.XVSocket(), socket);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(connects, 1);
    // SACSystemID fills both of these fields, while Entidade comes from SACCodigo and
    // InternalEntity from Codigo, read as an integer.
    EXPECT_EQ(seen.CodigoSac, 7);
    EXPECT_EQ(seen.CodSistema, 7);
    EXPECT_EQ(seen.Entidade, 5);
    EXPECT_EQ(seen.InternalEntity, 12);
    // The name is upper-cased and loses its "#". "S3", "JOAO" and "!!!" make 2 + 4 + 3 = 9
    // characters, so the number checked next starts at position 9.
    EXPECT_EQ(seen.User.rfind("S3JOAO!!!", 0), 0u) << seen.User;
    EXPECT_GT(std::stoll(seen.User.substr(9)), 1700000000);
    TVariables::XvGatewaySocketMaker = saved;
}
