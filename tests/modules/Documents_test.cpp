// The documents of laws and public-exam notices: the notices' table and SICAP reader, the export
// configuration, the export query over both tables, the file names of a document and its file and row
// actions, against the test server (each test in a transaction that is rolled back).
#include "RadOzar/Modules/PYX/Cadastro/DAO/PUBLICACAO_CONCURSOClass.h"
#include "RadOzar/Modules/PYX/Controller/ExportFilesFromDBClass.h"
#include "RadOzar/Modules/PYX/DAO/ExportFilesFromDBClass.h"
#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

using enum TTypeDocAction;
using enum TTypeListTable;

// Arguments go year, month, day: Date(2022, 1, 5) is 5 January 2022, the day stored for notice
// 9045.
TDateTime Date(int y, int m, int d) { return TBrFormat::EncodeDateTime(y, m, d); }

// Everything a test touches hangs on one connection with one open transaction. The rows that SetUp
// inserts are visible to the code under test only because that code is given the same connection,
// and they are gone after the rollback.
class Documents : public ::testing::Test {
protected:
    // The order matters: the database is chosen before the connection is opened, the connection
    // and paths are filled in before vars_ becomes current, and the transaction is open before the
    // first insert, so that the rollback covers all the rows.
    void SetUp() override {
        // A fatal failure here leaves SetUp and skips the test body, but GoogleTest still runs
        // TearDown, which then finds connection_ empty.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        connection_ = TLibFunctionsDatabase::newConnection();
        auto& app = vars_.SystemInformation.Station.SystemOperation.Application;
        // DocsExecuteAction is handed no connection, so the tests make theirs the application's
        // own. A second connection would not see the uncommitted rows. The log database shares it
        // for the same reason.
        app.SGBD.Database.Connection = connection_;
        app.SGBDLog.Database.Connection = connection_;
        auto& pyx = vars_.SystemConfig().Modules.PYX;
        // This prefix is 12 characters long, and the file name test cuts exactly that many to turn
        // a repository name into a local one. A change here must be carried over to that
        // substr(12).
        pyx.PathInServer = "ARQUIVOS\\S3\\";
        pyx.PathLocalTemp = dir_.Path() + "TEMP\\";
        // A static setting, not a part of vars_: it outlives the test unless TearDown clears it.
        TServerSettings::FilesTempDir = dir_.Path() + "TEMP";
        scope_ = std::make_unique<TVariables::TScope>(vars_);
        connection_->TransactionBegin();
        // Laws 9005 (September 2021, with its PDF), 9006 (September 2021, none), 9007 (December 2020, its
        // own file name); notices 9045 (January 2022, with its PDF) and 9046 (September 2021, none).
        Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQUIVO_LEI) VALUES (9005, '2021-09-07', '%PDF-lei')");
        Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO) VALUES (9006, '2021-09-20')");
        // ARQ_NOMEARQPDF is filled, so the document is called LEI7.PDF where the default built
        // from its number would be D00009007.PDF.
        Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (9007, '2020-12-01', 'LEI7.PDF')");
        // Both notices have the same number, year, CONCTIPO and TIPO, and differ in PCONCDATA. A
        // search by natural key therefore needs the date to find one, while a SICAP search by
        // number and year finds the two.
        Sql("INSERT INTO PUBLICACAO_CONCURSO (SEQUENCIA, PCONCDATA, NUMERO, ANO, CONCTIPO, TIPO, EDITAL) "
            "VALUES (9045, '2022-01-05', 12, 2023, 1, 'E', '%PDF-edital')");
        Sql("INSERT INTO PUBLICACAO_CONCURSO (SEQUENCIA, PCONCDATA, NUMERO, ANO, CONCTIPO, TIPO) "
            "VALUES (9046, '2021-09-03', 12, 2023, 1, 'E')");
    }
    void TearDown() override {
        // The check covers a SetUp that stopped before it opened the connection.
        if (connection_) connection_->TransactionRollback();
        TServerSettings::FilesTempDir.clear();
    }
    void Sql(const std::string& statement) { connection_->ExecuteSql(statement); }
    // Gives the first column of the row as text, so queries should select one column and return a
    // row. A database NULL comes back as "<null>", which keeps it apart from an empty text.
    std::string Value(const std::string& query) {
        auto row = connection_->GetValueFromSql(query);
        return row.begin()->second.IsNull() ? "<null>" : row.begin()->second.AsText();
    }
    // The listed documents of these tests, by table and number.
    static std::map<std::string, TExportFilesFromDB*> Ours(TExportFilesFromDB_List* AList) {
        // Keys look like "PYX_LEI:9005", since a law and a notice may have the same number. The
        // values point into AList and are valid only as long as that list lives; a null list gives
        // an empty map.
        std::map<std::string, TExportFilesFromDB*> out;
        for (int i = 0; AList && i < AList->Count(); ++i) {
            TExportFilesFromDB* item = AList->GetItem(i);
            // The test database may hold other documents, so only numbers 9000 to 9099 count as
            // the test's own.
            if (item->FID >= 9000 && item->FID < 9100) out[item->FTAB_ORIGEM + ":" + std::to_string(item->FID)] = item;
        }
        return out;
    }
    // The smallest request for an action: a number and a kind, with the other fields left at their
    // defaults.
    TRecDocParams Params(int32_t AID, TTypeListTable ATable) {
        TRecDocParams p;
        p.ID = AID;
        p.TypeTable = ATable;
        return p;
    }

    testing_support::TTempDir dir_;
    IConnectionPtr connection_;
    TVariables vars_;
    // Declared after vars_, so it is destroyed first and the current variables never refer to a
    // destroyed object.
    std::unique_ptr<TVariables::TScope> scope_;
};

TEST(DocumentsConfiguration, OneConfigurationPerKindTheNoticesTheirOwn) {
    // tltTodas stands for all the kinds and gets no entry itself, which leaves 15 configurations.
    auto all = TPYXLibrary::GetExportConfigTableList(TTypeListTables().Include(tltTodas));
    ASSERT_EQ(all->Count(), 15);
    for (int i = 0; i < all->Count(); ++i) {
        const TExportFilesFromDB& c = *all->GetItem(i);
        // A configuration names a table and its columns but no document, hence the number -1.
        EXPECT_EQ(c.FID, -1);
        const bool notice = i == 10;  // kind 11, tltTodas left out
        EXPECT_EQ(c.FTAB_ORIGEM, notice ? "PUBLICACAO_CONCURSO" : "PYX_LEI") << i;
        EXPECT_EQ(c.FTAB_PREFIXO, notice ? "C" : "D") << i;
        EXPECT_EQ(c.FFIELD_PDF, notice ? "EDITAL" : "ARQUIVO_LEI") << i;
    }
    // Only the kinds in the set are returned, and an empty set gives an empty list, not a null
    // one.
    EXPECT_EQ(TPYXLibrary::GetExportConfigTableList(TTypeListTables().Include(tltLei).Include(tltPublicacaoConcurso))->Count(), 2);
    EXPECT_EQ(TPYXLibrary::GetExportConfigTableList(TTypeListTables())->Count(), 0);

    TRecDocParams p;
    p.TypeTable = tltPublicacaoConcurso;
    TRecDocParams r = TPYXLibrary::DocsExecuteAction(tdaExportConfigTable, p);
    // This action hands its result over as a raw pointer that the caller must free. In the tests
    // that set ExportConfigTable themselves, the pointer is borrowed from a list and must not be
    // freed.
    std::unique_ptr<TExportFilesFromDB> owned(r.ExportConfigTable);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->FFIELD_LEI, "SEQUENCIA");
    EXPECT_EQ(owned->FFIELD_DATA, "PCONCDATA");
    EXPECT_EQ(r.Status, TTypeStatus::tsOK);
}

TEST(DocumentsAccess, FreeForTechniciansAndDevelopersOutsideReadOnlyMode) {
    // This test does not use the fixture, so no scope is open yet and access is refused.
    EXPECT_FALSE(TPYXLibrary::IsAccessFree()) << "no current variables";
    using enum TAcessoNivel;
    // One sufficient level is enough, as {tanBasico, tanTecnico} shows, but read-only mode
    // overrides it. Administrator and supervisor together do not give free access.
    struct Case {
        std::vector<TAcessoNivel> levels;
        bool readOnly, free;
    } cases[] = {
        {{tanTecnico}, false, true},       {{tanDesenvolvedor}, false, true}, {{tanBasico, tanTecnico}, false, true},
        {{tanTecnico}, true, false},       {{tanAdministrador, tanSupervisor}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        // New variables for each case, because Include adds to the set and the levels of earlier
        // cases would otherwise stay in it.
        TVariables vars;
        for (TAcessoNivel l : c.levels) vars.SystemInformation.User.AcessoNiveis.Include(l);
        vars.SystemInformation.Station.SystemOperation.Application.ReadOnly = c.readOnly;
        TVariables::TScope scope(vars);
        EXPECT_EQ(TPYXLibrary::IsAccessFree(), c.free) << c.levels.size() << " " << c.readOnly;
    }
}

TEST(DocumentsText, RemoveCaracteresEspeciais) {
    // Both modes take off accents and reduce double spaces to one. With true the "!" goes as well,
    // while letters, digits and the hyphen stay.
    EXPECT_EQ(TPYXLibrary::RemoveCaracteresEspeciais("Ação  número 1-A!  Édito", true), "Acao numero 1-A Edito");
    EXPECT_EQ(TPYXLibrary::RemoveCaracteresEspeciais("Ação  número 1-A!", false), "Acao numero 1-A!");
}

TEST_F(Documents, LawsAndNoticesWithAStoredPdfAreListedForExportOnce) {
    TExportFilesFromDB_DAO dao(connection_);
    auto rows = dao.GetRecords("");
    auto ours = Ours(rows.get());
    ASSERT_EQ(ours.size(), 2u);
    // Laws and notices come back in one record type; FTAB_ORIGEM tells them apart and the FFIELD_
    // members name the columns of the table concerned.
    const TExportFilesFromDB& law = *ours.at("PYX_LEI:9005");
    EXPECT_EQ(law.FLEI_CODIGO, "9005");
    EXPECT_EQ(law.FLEI_DATA, "07/09/2021");
    // The default name is the table's prefix, the number padded to eight digits and ".PDF": D +
    // 00009005 for the law, C + 00009045 for the notice.
    EXPECT_EQ(law.FPDF_NOME, "D00009005.PDF");
    EXPECT_EQ(law.FLEI_ANO, "2021");
    // Year and month are texts, and the month keeps its leading zero because it is also used as a
    // folder name.
    EXPECT_EQ(law.FLEI_MES, "09");
    EXPECT_EQ(law.FTAB_NAME, "PYX_LEI");
    const TExportFilesFromDB& notice = *ours.at("PUBLICACAO_CONCURSO:9045");
    EXPECT_EQ(notice.FPDF_NOME, "C00009045.PDF");
    EXPECT_EQ(notice.FFIELD_LEI, "SEQUENCIA");

    // The list is a temporary that ends with this statement, so the pointers in the map may not be
    // followed afterwards; only its size and keys are read. Law 9006 is of the same month but has
    // no PDF, so one document remains.
    auto september = Ours(dao.GetRecords("'202109'").get());
    ASSERT_EQ(september.size(), 1u);
    EXPECT_EQ(september.count("PYX_LEI:9005"), 1u);
    // Several months are separated by commas, a space after the comma is accepted, and their order
    // does not matter.
    EXPECT_EQ(Ours(dao.GetRecords("'202201', '202109'").get()).size(), 2u);
    // The filter is year-and-month texts only.
    for (const char* filter : {"'202109') OR (1=1", "202109", "'2021-09'", "'202109',"})
        EXPECT_THROW(dao.GetRecords(filter), std::runtime_error) << filter;

    auto totals = dao.GetTotalsYearMonth();
    ASSERT_TRUE(totals);
    std::vector<std::string> order;
    // Year and month joined give texts of equal length such as "202109" and "202201", whose
    // alphabetical order is also their order in time.
    for (int i = 0; i < totals->Count(); ++i) order.push_back(totals->GetItem(i)->FLEI_ANO + totals->GetItem(i)->FLEI_MES);
    // Sorted when read backwards, so the totals run from the newest month to the oldest.
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
}

TEST_F(Documents, OneDocumentByNumberWithOrWithoutItsPdf) {
    TExportFilesFromDBController controller(connection_);
    // Unlike GetRecords, a load by number also finds documents that have no stored PDF, such as
    // 9006.
    EXPECT_TRUE(controller.LoadByID(tltLei, 9006));
    EXPECT_EQ(controller.ExportFilesFromDB_Model()->FLEI_DATA, "20/09/2021");
    EXPECT_FALSE(controller.LoadByID(tltLei, 9999));
    // A failed load does not leave the document of the previous one behind: the model held 9006
    // and is now null, so callers must look at the result before they use it.
    EXPECT_EQ(controller.ExportFilesFromDB_Model(), nullptr);
    EXPECT_TRUE(controller.LoadByID(tltPublicacaoConcurso, 9046));
    EXPECT_EQ(controller.ExportFilesFromDB_Model()->FTAB_ORIGEM, "PUBLICACAO_CONCURSO");
    // The next number is the highest in the kind's own table plus one. It is compared with a query
    // on the same connection, since the table may hold numbers above the test's.
    EXPECT_EQ(controller.NextID(tltLei), std::stoi(Value("SELECT MAX(LEI_CODIGO) FROM PYX_LEI")) + 1);
    EXPECT_EQ(controller.NextID(tltPublicacaoConcurso), std::stoi(Value("SELECT MAX(SEQUENCIA) FROM PUBLICACAO_CONCURSO")) + 1);
    EXPECT_EQ(controller.NextID(tltCargoGrupo), 0);
}

TEST_F(Documents, TheRepositoryNameOfADocumentFollowsItsDateAndNumber) {
    struct TCase {
        int32_t id;
        TTypeListTable table;
        const char* server;
    } cases[] = {{9006, tltLei, "ARQUIVOS\\S3\\2021\\09\\D00009006.PDF"},
                 {9007, tltLei, "ARQUIVOS\\S3\\2020\\12\\LEI7.PDF"},
                 {9045, tltPublicacaoConcurso, "ARQUIVOS\\S3\\2022\\01\\C00009045.PDF"},
                 {9046, tltPublicacaoConcurso, "ARQUIVOS\\S3\\2021\\09\\C00009046.PDF"}};
    for (auto& c : cases) {
        TRecDocParams r = TPYXLibrary::DocsExecuteAction(tdaServerFilenameGet, Params(c.id, c.table));
        EXPECT_EQ(r.Status, TTypeStatus::tsOK);
        EXPECT_EQ(r.ServerFilename.ServerFullFilename, c.server);
        // The local name repeats the repository name below another root: "2021\09\D00009006.PDF"
        // follows "TEMP\" here and "ARQUIVOS\S3\" on the server.
        EXPECT_EQ(r.LocalFilename.LocalFullFilename, dir_.Path() + "TEMP\\" + std::string(c.server).substr(12));
        // The flags come back set, so that a later action given this record keeps the names
        // instead of building them again.
        EXPECT_TRUE(r.NotChangeServerFilename);
        EXPECT_TRUE(r.NotChangeLocalFilename);
        EXPECT_EQ(r.ID, c.id);
    }
    // A new number for a kind without a table of its own is 0: eight zeros, no row, the caller's date.
    TRecDocParams other = Params(0, tltCargoGrupo);
    // With no row to take a date from, the year and month folders can only come from the caller.
    other.ServerFilename.Date = Date(2022, 3, 1);
    TRecDocParams r = TPYXLibrary::DocsExecuteAction(tdaServerFilenameGet, other);
    EXPECT_EQ(r.ServerFilename.ServerFullFilename, "ARQUIVOS\\S3\\2022\\03\\00000000.PDF");
    // A caller's fixed repository name stays.
    TRecDocParams fixed = Params(9006, tltLei);
    fixed.ServerFilename.ServerFullFilename = "X\\Y.PDF";
    // Without this flag the name would be built from law 9006, as
    // ARQUIVOS\S3\2021\09\D00009006.PDF.
    fixed.NotChangeServerFilename = true;
    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaSaveBlopToFile, fixed).ServerFilename.ServerFullFilename, "X\\Y.PDF");
}

TEST_F(Documents, AStoredPdfIsWrittenToItsLocalFileDeletedAndTheRowUpdated) {
    TExportFilesFromDB_DAO dao(connection_);
    auto rows = dao.GetRecords("'202109'");
    // law points into rows, which must stay alive until the end of the test because p and the
    // records derived from it use the same object.
    TExportFilesFromDB* law = Ours(rows.get()).at("PYX_LEI:9005");
    law->FARQ_NOMEARQPDF = law->FPDF_NOME;
    TRecDocParams p;
    p.Clear();
    // Server and local names are built from the same four inputs and differ in the root folder, so
    // both records are filled alike.
    for (auto* f : {&p.ServerFilename, &p.LocalFilename}) {
        f->FilenameDatabase = law->FARQ_NOMEARQPDF;
        f->Date = Date(2021, 9, 7);
        f->TableName = law->FTAB_NAME;
        f->FilenameDefault = law->FPDF_NOME;
    }
    p.ExportConfigTable = law;
    p.DataBlob = dao.GetBlop(*law);
    // The returned record carries the finished names, and the upload, delete and update actions
    // below start from it rather than from p.
    TRecDocParams saved = TPYXLibrary::DocsExecuteAction(tdaSaveBlopToFile, p);
    ASSERT_EQ(saved.Status, TTypeStatus::tsOK) << saved.StatusMessage;
    // The record writes its folders with backslashes; on disk they are real nested folders, looked
    // up here with forward slashes.
    const std::string file = dir_.Path() + "TEMP/2021/09/D00009005.PDF";
    ASSERT_TRUE(std::filesystem::exists(file));

    TRecDocParams upload = TPYXLibrary::DocsExecuteAction(tdaUpload, saved);
    EXPECT_EQ(upload.Status, TTypeStatus::tsError);
    EXPECT_EQ(upload.StatusMessage, "Não foi possivel enviar o arquivo \"" + saved.LocalFilename.LocalFullFilename + "\" para o servidor.");
    // After the failed upload the document must not count as being in the repository. The "N" is
    // read from law itself, and the update below stores it in the row.
    EXPECT_EQ(law->FARQ_REPOSITORIO, "N");
    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaDeleteServer, saved).Status, TTypeStatus::tsError);

    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaDeleteLocal, saved).Status, TTypeStatus::tsOK);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Deleting a local file that is already gone succeeds, so the action can be repeated.
    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaDeleteLocal, saved).Status, TTypeStatus::tsOK);

    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaExportUpdateInfo, saved).Status, TTypeStatus::tsOK);
    // In SQL a NULL in a concatenation makes the whole result NULL, so this one value shows that
    // the name and the flag were both written.
    EXPECT_EQ(Value("SELECT ARQ_NOMEARQPDF || '|' || ARQ_REPOSITORIO FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "D00009005.PDF|N");
    EXPECT_EQ(TPYXLibrary::DocsExecuteAction(tdaExportUpdateNull, saved).Status, TTypeStatus::tsOK);
    EXPECT_EQ(Value("SELECT ARQUIVO_LEI FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "<null>");
    // The export lists only rows with a stored PDF. Once the column is NULL, law 9005 leaves the
    // list, and September has no other document of these tests.
    EXPECT_TRUE(Ours(dao.GetRecords("'202109'").get()).empty());
}

TEST_F(Documents, NoticesByNaturalKeyTheirDigestAndTheirSicapDocuments) {
    TPUBLICACAO_CONCURSODAO dao(connection_);
    TPUBLICACAO_CONCURSOModel key;
    key.FNUMERO = 12;
    key.FANO = 2023;
    key.FCONCTIPO = 1;
    key.FPCONCDATA = Date(2022, 1, 5);
    key.FTIPO = "E";
    // The date is written month first: 5 January 2022 becomes '01/05/2022', the order in which
    // Firebird reads a date with slashes. Day first, it would mean 1 May.
    EXPECT_EQ(TPUBLICACAO_CONCURSODAO::LoadByKeySQL(key),
              "SELECT PC.EDITAL, PC.ARQ_REPOSITORIO, PC.ARQ_NOMEARQPDF, PC.PCONCDATA, PC.SEQUENCIA FROM PUBLICACAO_CONCURSO PC "
              "WHERE PC.NUMERO      = 12   AND PC.ANO         = 2023   AND PC.CONCTIPO    = 1   AND PC.PCONCDATA   = "
              "'01/05/2022'   AND PC.TIPO        = 'E'");
    auto found = dao.LoadByKey(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->FSEQUENCIA, 9045);
    // The query selects the PDF, the repository columns, the date and SEQUENCIA, but not the other
    // key columns. FNUMERO therefore stays 0 in the result, although the key had 12.
    EXPECT_EQ(found->FNUMERO, 0);
    ASSERT_NE(found->FEDITAL, nullptr);
    EXPECT_EQ(found->FEDITAL->AsString(), "%PDF-edital");

    key.FPC_HASH_ARQUIVO = "ab'cd";
    // The row is found by the natural key alone, as FSEQUENCIA was never set in key. The
    // apostrophe in the digest must reach the column unchanged.
    EXPECT_TRUE(dao.UpdateHash(key));
    EXPECT_EQ(Value("SELECT PC_HASH_ARQUIVO FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9045"), "ab'cd");
    key.FTIPO.clear();
    EXPECT_EQ(dao.LoadByKey(key), nullptr);

    TSICAP_XML in;
    in.FIN_ENTIDADE_UG = 1;
    // Number and year without a date match both notices, 9045 and 9046.
    in.FIN_NUMERO = 12;
    in.FIN_ANO = 2023;
    auto lines = dao.LoadSICAP_XML_CONCURSO_List(in, true);
    ASSERT_TRUE(lines);
    // Two notices with two lines each and one closing line: 2 x 2 + 1 = 5.
    EXPECT_EQ(lines->Count(), 5);  // two lines per notice, then the closing line
    auto documents = dao.LoadSICAP_XML_CONCURSO_List(in, false);
    ASSERT_TRUE(documents);
    ASSERT_EQ(documents->Count(), 2);
    // Collected in a set, so the test does not depend on the order of the rows.
    std::set<std::string> names;
    for (int i = 0; i < documents->Count(); ++i) {
        names.insert(documents->GetItem(i)->FNOME_DOCUMENTO);
        EXPECT_EQ(documents->GetItem(i)->FSTIPO_ARQ, "2");
    }
    EXPECT_EQ(names, (std::set<std::string>{"C00009045.PDF", "C00009046.PDF"}));
    EXPECT_NE(TPUBLICACAO_CONCURSODAO::SICAP_CONCURSO_SQL(in, false).find(",NULL,0) SEL"), std::string::npos);
    in.FIN_ENTIDADE_UG = 0;
    EXPECT_EQ(dao.LoadSICAP_XML_CONCURSO_List(in, false), nullptr);
}

TEST_F(Documents, NewItemsOfTheExportListAreCopiedIntoTheExportModel) {
    TExportFilesFromDBController controller(connection_);
    // -1 asks for a new number. The item is added to the list, and a copy of it becomes the model.
    controller.GetNewItem(-1);
    ASSERT_NE(controller.ExportFilesFromDB_Model(), nullptr);
    const int32_t id = controller.ExportFilesFromDB_Model()->FID;
    EXPECT_GE(id, 900000000);
    // The highest possible number is 1135959999, which still fits in an int32_t.
    EXPECT_LE(id, 900000000 + 235959999);
    ASSERT_NE(controller.ExportFilesFromDB_List(), nullptr);
    ASSERT_EQ(controller.ExportFilesFromDB_List()->Count(), 1);
    EXPECT_EQ(controller.ExportFilesFromDB_List()->GetItem(0)->FID, id);
    // An existing ID: that item, as a copy.
    controller.ExportFilesFromDB_List()->GetItem(0)->FPDF_NOME = "D00000001.PDF";
    controller.GetNewItem(id);
    EXPECT_EQ(controller.ExportFilesFromDB_List()->Count(), 1);
    EXPECT_EQ(controller.ExportFilesFromDB_Model()->FPDF_NOME, "D00000001.PDF");
    // Different addresses: a change to the model does not reach the list item until it is copied
    // back.
    EXPECT_NE(controller.ExportFilesFromDB_Model(), controller.ExportFilesFromDB_List()->GetItem(0));
    // A positive number or 0 that the list lacks is used as asked; a negative one other than -1
    // becomes 0.
    struct Case {
        int32_t asked, given;
    } cases[] = {{77, 77}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        controller.GetNewItem(c.asked);
        EXPECT_EQ(controller.ExportFilesFromDB_Model()->FID, c.given) << c.asked;
    }
    // The first item and one for each case. -5 is not in the list, so it adds a second item
    // numbered 0 beside the one already there.
    EXPECT_EQ(controller.ExportFilesFromDB_List()->Count(), 4);
    // New numbers are never one the list has.
    std::set<int32_t> ids;
    // The calls follow one another at once, so a number has to be checked against the list and not
    // just taken from the clock or a range.
    for (int i = 0; i < 30; ++i) {
        controller.GetNewItem(-1);
        ids.insert(controller.ExportFilesFromDB_Model()->FID);
    }
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids.count(id), 0u);
}

TEST_F(Documents, TheControllerSavesLoadsAndDeletesDocumentsWithoutWritingTheirStoredPdf) {
    TExportFilesFromDBController controller(connection_);
    // A law by its key; a save writes its columns, never its stored PDF.
    controller.PYX_LEIModel()->FLEI_CODIGO = 9005;
    ASSERT_TRUE(controller.LoadByKeyPYX_LEI());
    // The load does read the stored PDF into the model, which makes the next check meaningful: the
    // changed text is there when the save runs and still must not reach the table.
    EXPECT_EQ(controller.PYX_LEIModel()->FARQUIVO_LEI, "%PDF-lei");
    controller.PYX_LEIModel()->FLEI_DESCRICAO = "Lei salva";
    controller.PYX_LEIModel()->FARQUIVO_LEI = "outro conteúdo";
    EXPECT_TRUE(controller.SaveDoc(tltLei));
    EXPECT_EQ(Value("SELECT LEI_DESCRICAO FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "Lei salva");
    // The blob is cast to text so that its content, and not just its presence, is compared.
    EXPECT_EQ(Value("SELECT CAST(ARQUIVO_LEI AS VARCHAR(20)) FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "%PDF-lei");
    controller.PYX_LEIModel()->FLEI_HASH_ARQUIVO = "h'9005";
    EXPECT_TRUE(controller.UpdateHashPYX_LEI());
    EXPECT_EQ(Value("SELECT LEI_HASH_ARQUIVO FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "h'9005");
    // A new law: saved without a PDF, then deleted.
    const int32_t next = controller.NextID(tltLei);
    controller.PYX_LEIModel()->FLEI_CODIGO = 99;  // a key without a row
    EXPECT_FALSE(controller.LoadByKeyPYX_LEI());
    // A failed load resets the model, key included, so the key has to be set again before a save.
    EXPECT_EQ(controller.PYX_LEIModel()->FLEI_CODIGO, 0);
    controller.PYX_LEIModel()->FLEI_CODIGO = next;
    controller.PYX_LEIModel()->FLEI_DESCRICAO = "Lei nova";
    controller.PYX_LEIModel()->FARQUIVO_LEI = "%PDF-nova";
    // The same call updates an existing row, as above, or inserts a new one when the key has none.
    EXPECT_TRUE(controller.SaveDoc(tltLei));
    const std::string row = "FROM PYX_LEI WHERE LEI_CODIGO = " + std::to_string(next);
    EXPECT_EQ(Value("SELECT LEI_DESCRICAO " + row), "Lei nova");
    EXPECT_EQ(Value("SELECT ARQUIVO_LEI " + row), "<null>");
    // A kind without a table of its own and the number 0 are both refused, and the count below
    // shows that the row is still there.
    EXPECT_FALSE(controller.DeleteDoc(tltCargoGrupo, next));
    EXPECT_FALSE(controller.DeleteDoc(tltLei, 0));
    EXPECT_EQ(Value("SELECT COUNT(*) " + row), "1");
    EXPECT_TRUE(controller.DeleteDoc(tltLei, next));
    EXPECT_EQ(Value("SELECT COUNT(*) " + row), "0");

    // A notice by its natural key; its save keeps the stored PDF too.
    TPUBLICACAO_CONCURSOModel& notice = *controller.PUBLICACAO_CONCURSOModel();
    notice.FNUMERO = 12;
    notice.FANO = 2023;
    notice.FCONCTIPO = 1;
    notice.FPCONCDATA = Date(2022, 1, 5);
    notice.FTIPO = "E";
    ASSERT_TRUE(controller.LoadByKeyPUBLICACAO_CONCURSO());
    // The model is taken from the controller again after the load, so the test does not rely on
    // the load keeping the object that notice refers to.
    TPUBLICACAO_CONCURSOModel& found = *controller.PUBLICACAO_CONCURSOModel();
    EXPECT_EQ(found.FSEQUENCIA, 9045);
    // The load does not select these key columns, so they are filled in again before the save.
    // UpdateHashPUBLICACAO_CONCURSO below needs them too, together with the date that the load did
    // bring back.
    found.FNUMERO = 12;
    found.FANO = 2023;
    found.FCONCTIPO = 1;
    found.FTIPO = "E";
    found.FPC_NUMERO_EDITAL = 31;
    found.FPC_HASH_ARQUIVO = "hc";
    EXPECT_TRUE(controller.SaveDoc(tltPublicacaoConcurso));
    EXPECT_EQ(Value("SELECT PC_NUMERO_EDITAL FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9045"), "31");
    EXPECT_EQ(Value("SELECT CAST(EDITAL AS VARCHAR(20)) FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9045"), "%PDF-edital");
    found.FPC_HASH_ARQUIVO = "hc2";
    EXPECT_TRUE(controller.UpdateHashPUBLICACAO_CONCURSO());
    EXPECT_EQ(Value("SELECT PC_HASH_ARQUIVO FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9045"), "hc2");
    EXPECT_FALSE(controller.SaveDoc(tltCargoGrupo));
    EXPECT_TRUE(controller.DeleteDoc(tltPublicacaoConcurso, 9046));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9046"), "0");
    // No notice has this type, so the load fails and clears the model, as with the laws.
    controller.PUBLICACAO_CONCURSOModel()->FTIPO = "X";
    EXPECT_FALSE(controller.LoadByKeyPUBLICACAO_CONCURSO());
    EXPECT_EQ(controller.PUBLICACAO_CONCURSOModel()->FSEQUENCIA, 0);

    // Another connection reaches every DAO: there the rows of this test's transaction are not there.
    controller.SetConnection(TLibFunctionsDatabase::newConnection());
    EXPECT_NE(controller.Connection(), connection_);
    controller.PYX_LEIModel()->FLEI_CODIGO = 9006;
    // The two loads go through different DAOs: one for the law's own table, one for the export
    // query. Both must have changed connection, since uncommitted rows are invisible from another
    // one.
    EXPECT_FALSE(controller.LoadByKeyPYX_LEI());
    EXPECT_FALSE(controller.LoadByID(tltLei, 9006));
    controller.SetConnection(connection_);
    controller.PYX_LEIModel()->FLEI_CODIGO = 9006;
    EXPECT_TRUE(controller.LoadByKeyPYX_LEI());
    EXPECT_TRUE(controller.LoadByID(tltLei, 9006));
}

TEST_F(Documents, TheControllersSicapReadersFillItsProcedureRowList) {
    TExportFilesFromDBController controller(connection_);
    // in refers to the controller's own input model, so each later change to it applies to the
    // next reader without being passed on.
    TSICAP_XML& in = *controller.SICAP_XML_Model();
    in.FIN_MES = 3;
    in.FIN_ANO = 2024;
    in.FIN_ENTIDADE_UG = 1;
    in.FIN_FILTRO = "f'1";
    in.FIN_MATRICULAS = "1,2";
    in.FFILTRO = ",2";
    using TLoad = bool (TExportFilesFromDBController::*)(bool);
    struct Case {
        const char* name;
        TLoad load;
        bool xml;
        std::string first;  // the first line (xml) or the first document's name
    } cases[] = {
        {"vacancia", &TExportFilesFromDBController::LoadSICAP_XML_VACANCIA, true, "<vacancia filtro=\"f'1\"/>"},
        {"folha", &TExportFilesFromDBController::LoadSICAP_XML_FOLHAPAGAMENTO, true, "<folha matriculas=\"1,2\"/>"},
        {"admissao", &TExportFilesFromDBController::LoadSICAP_XML_ADMISSAO, false, "DOC3.PDF"},
        {"plano de cargos", &TExportFilesFromDBController::LoadSICAP_XML_PLANOCARGO, false, "PLANO"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE((controller.*c.load)(c.xml)) << c.name;
        // Fatal, because the next line reads the first item of the list.
        ASSERT_GT(controller.SICAP_XML_List()->Count(), 0) << c.name;
        const TSICAP_XML& row = *controller.SICAP_XML_List()->GetItem(0);
        // rfind with position 0 finds the text only at the very start, so this is a check of the
        // beginning: 0 when it matches, npos otherwise.
        EXPECT_EQ((c.xml ? row.FLINHA : row.FNOME_DOCUMENTO).rfind(c.first, 0), 0u) << c.name << ": " << row.FLINHA
                                                                                     << row.FNOME_DOCUMENTO;
    }
    // From here on the input has to match the notices that SetUp inserted, number 12 of 2023.
    in.FIN_NUMERO = 12;
    in.FIN_ANO = 2023;
    ASSERT_TRUE(controller.LoadSICAP_XML_CONCURSO(false));
    EXPECT_EQ(controller.SICAP_XML_List()->Count(), 2);
    // "C0000904" begins the names of both 9045 and 9046, so either may come first.
    EXPECT_EQ(controller.SICAP_XML_List()->GetItem(0)->FNOME_DOCUMENTO.rfind("C0000904", 0), 0u);
    // No row: an empty list and False.
    in.FIN_ENTIDADE_UG = 0;
    // The DAO answers the same input with null; the controller turns that into an empty list, so
    // its callers can read Count() without a check for null.
    EXPECT_FALSE(controller.LoadSICAP_XML_CONCURSO(false));
    ASSERT_NE(controller.SICAP_XML_List(), nullptr);
    EXPECT_EQ(controller.SICAP_XML_List()->Count(), 0);
}

TEST(ExportRecFile, ClearEmptiesTheScratchRecord) {
    // The number, date, flags and texts are first moved away from their cleared values, so that a
    // Clear that forgets one of them is noticed.
    TExportRecFile r;
    r.ID = 5;
    r.Date = 4.5;
    r.FoundServer = r.Searchable = true;
    r.Filename = r.Hash = r.Other = "x";
    r.Clear();
    EXPECT_EQ(r.ID, -1);
    EXPECT_EQ(r.Blob, nullptr);
    EXPECT_EQ(r.Date, 0);
    EXPECT_FALSE(r.FoundServer || r.Searchable);
    EXPECT_TRUE(r.Filename.empty() && r.Hash.empty() && r.Other.empty());
}

TEST_F(Documents, TheExportRunWritesAndDeletesTheFilesAndNeverClearsAPdfThatWasNotUploaded) {
    TExportFilesFromDBController controller(connection_);
    std::vector<std::string> messages;
    std::set<std::string> written;
    // The run calls this for each document in each step and goes on with the parameters it
    // returns; returning p unchanged lets it continue.
    controller.FunctionCallBack = [&](const TExportFilesFromDBControllerParams& p) {
        // Record 1 occurs once per step, so one message per step is kept.
        if (p.RecordNow == 1) messages.push_back(p.ProcessingMessage);
        // The temporary files exist only between the two steps, so their names must be collected
        // while the first step is still running.
        if (p.ActionExecute == tdaSaveBlopToFile)
            for (auto& e : std::filesystem::recursive_directory_iterator(dir_.Path() + "TEMP"))
                if (e.is_regular_file()) written.insert(e.path().filename().string());
        return p;
    };
    TExportFilesFromDBControllerParams p;
    p.FilterList = "'202109','202201'";
    p.CreateTemp = true;
    p.DeleteTemp = true;
    auto r = controller.Execute(p);
    EXPECT_EQ(r.ProcessError, TTypeProcessError::tpeErrorOK) << r.ProcessErrorMessage;
    EXPECT_EQ(r.ProcessNumberTotal, 2);
    // At least two: the database may hold other documents of these months.
    EXPECT_GE(r.RecordsTotal, 2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Etapa 1/2: Criando arquivos temporários (PDF)");
    EXPECT_EQ(messages[1], "Etapa 2/2: Excluindo arquivos temporários (PDF)");
    EXPECT_EQ(written.count("D00009005.PDF"), 1u);
    EXPECT_EQ(written.count("C00009045.PDF"), 1u);
    bool anyLeft = false;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_.Path() + "TEMP"))
        if (e.is_regular_file()) anyLeft = true;
    EXPECT_FALSE(anyLeft);

    // The repository takes no file here, so the upload step stops at the first document...
    TExportFilesFromDBControllerParams send = p;
    send.CreateTemp = send.DeleteTemp = false;
    send.FileSendServer = true;
    // Both are asked for, but the run stops with the send error, so the stored PDFs are not
    // cleared after a failed upload.
    send.SetNullArquivoDB = true;
    r = controller.Execute(send);
    EXPECT_EQ(r.ProcessError, TTypeProcessError::tpeErrorSend);
    EXPECT_NE(r.ProcessErrorMessage.find("para o servidor."), std::string::npos);
    // ...and clearing the stored PDFs without an upload keeps them.
    TExportFilesFromDBControllerParams clear = p;
    clear.CreateTemp = clear.DeleteTemp = false;
    clear.SetNullArquivoDB = true;
    r = controller.Execute(clear);
    EXPECT_EQ(r.ProcessError, TTypeProcessError::tpeErrorSQL);
    // The sizes are those of the inserted texts, "%PDF-lei" with 8 bytes and "%PDF-edital" with
    // 11, so the PDFs are still complete.
    EXPECT_EQ(Value("SELECT OCTET_LENGTH(ARQUIVO_LEI) FROM PYX_LEI WHERE LEI_CODIGO = 9005"), "8");
    EXPECT_EQ(Value("SELECT OCTET_LENGTH(EDITAL) FROM PUBLICACAO_CONCURSO WHERE SEQUENCIA = 9045"), "11");

    // A callback that cancels after the first document ends the run there.
    controller.FunctionCallBack = [](const TExportFilesFromDBControllerParams& q) {
        // The parameters arrive as const, so the answer is a changed copy, and its ProcessError is
        // what stops the run.
        auto a = q;
        a.ProcessError = TTypeProcessError::tpeErrorCanceled;
        return a;
    };
    TExportFilesFromDBControllerParams mark = p;
    // DeleteTemp stays true from p, so two steps are requested. The run still ends in step 1 at
    // record 1, which shows that a cancel stops the later steps as well as the remaining
    // documents.
    mark.CreateTemp = false;
    mark.MarkRecordProcessed = true;
    r = controller.Execute(mark);
    EXPECT_EQ(r.ProcessError, TTypeProcessError::tpeErrorCanceled);
    EXPECT_EQ(r.ProcessNumber, 1);
    EXPECT_EQ(r.RecordNow, 1);
}

}  // namespace
