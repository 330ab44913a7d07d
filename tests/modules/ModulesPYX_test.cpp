// The product modules' framework: the database-string splitter, the code lists and the list filler, the
// shared records, the export-files list, the audit log with its appended content, the payroll checks and
// the law documents with the SICAP readers, the database parts against the test server (each test in a
// transaction that is rolled back).
#include "RadOzar/Modules/DatabaseClass.h"
#include "RadOzar/Modules/PYX/Cadastro/DAO/PYX_LEIClass.h"
#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "RadOzar/Modules/PYX/ControllerClass.h"
#include "RadOzar/Modules/PYX/DatabaseClass.h"
#include "RadOzar/Modules/PYX/Model/ExportFilesFromDBClass.h"
#include "RadOzar/Modules/PYX/StringsClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

namespace {

// Collapses each run of spaces into one, so an expected SQL text does not depend on how the
// builder lays out its columns. Line breaks and tabs stay, and a run at the start or end still
// leaves one blank, which is why some expected texts begin or end with a space.
std::string Condensed(const std::string& s) { return std::regex_replace(s, std::regex(" +"), " "); }

// Turns a throwing call into a comparable text. A call that returns normally yields "(no error)",
// so a missing exception shows up as a failed comparison and does not pass unnoticed. Something
// thrown that is not a std::exception goes through to the test framework.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TDateTime Date(int y, int m, int d) { return TBrFormat::EncodeDateTime(y, m, d); }

}  // namespace

// ---- without the database ---------------------------------------------------------------------------

TEST(ModulesDatabase, ExtractCommandLineDatabase) {
    using O = TPYXCommandLineOptionsType;
    // Each row gives the text and the host, port and path expected from it. A text with a single
    // colon, be it a drive letter or a server name before a slash path, is kept whole as the path
    // and gets the default host; "srv:C:\dados\base.fdb" has a second colon and is split.
    struct TCase {
        const char* text;
        const char *host, *port, *path;
    } cases[] = {
        {"srv/3051:C:\\dados\\base.fdb", "srv", "3051", "C:\\dados\\base.fdb"},
        {"srv:C:\\dados\\base.fdb", "srv", "3050", "C:\\dados\\base.fdb"},
        {"C:\\dados\\base.fdb", "127.0.0.1", "3050", "C:\\dados\\base.fdb"},
        {"srv:/dados/base.fdb", "127.0.0.1", "3050", "srv:/dados/base.fdb"},
        {"", "127.0.0.1", "3050", ""},
    };
    for (const auto& c : cases) {
        // One call yields one part, so the same text is split three times. The text is streamed
        // into the failure message to tell which row broke.
        EXPECT_EQ(TPYXDatabase::ExtractCommandLineDatabase(c.text, O::cloHost), c.host) << c.text;
        EXPECT_EQ(TPYXDatabase::ExtractCommandLineDatabase(c.text, O::cloPort), c.port) << c.text;
        EXPECT_EQ(TPYXDatabase::ExtractCommandLineDatabase(c.text, O::cloPath), c.path) << c.text;
    }
}

// Callers may change the dictionary they receive, so no two calls may share one. The sizes pin the
// number of codes in each list.
TEST(ModulesModel, CodeListsAreNewDictionariesEachCall) {
    EXPECT_EQ(TPYXModel::GetListIMV_INDMV()->Info().size(), 3u);
    EXPECT_EQ(TPYXModel::GetListPJT_TPTRIB()->Info().size(), 2u);
    EXPECT_EQ(TPYXModel::GetListVTE_MTVDESLIGTSV()->Info().size(), 8u);
    auto first = TPYXModel::GetListCTR_CODCATEG();
    ASSERT_EQ(first->Info().size(), 45u);
    EXPECT_EQ(first->Info().at("901"), "901 - [Bolsista] Estagiário");
    EXPECT_EQ(first->Info().at("103"), "103 - [Empregado] Aprendiz");
    // One entry goes out and one comes in, so the size is 45 again. A shared dictionary would
    // therefore pass the size check below and be caught only by the two key counts.
    first->Info().erase("901");
    first->Info()["999"] = "x";
    auto second = TPYXModel::GetListCTR_CODCATEG();
    EXPECT_EQ(second->Info().size(), 45u);
    EXPECT_EQ(second->Info().count("901"), 1u);
    EXPECT_EQ(second->Info().count("999"), 0u);
    // Every value starts with its own key.
    for (const auto& [key, value] : second->Info()) EXPECT_EQ(value.rfind(key + " - ", 0), 0u) << key;
}

TEST(ModulesStrings, FillItemsStringsSortsByTheConfiguration) {
    TExDict dict;
    // The values run against the keys (01 has c, 03 has a), so ordering by key and ordering by
    // value in the same direction give opposite results. Key descending and value ascending
    // coincide.
    dict.Info() = {{"02", "b"}, {"01", "c"}, {"03", "a"}};
    TStrings lines;
    // A leftover line that must be gone after the first fill: the filler replaces the content of
    // the list and does not append to it.
    lines.Add("old");
    // Joins the key attached to each line with the line's text, as in "01c ", so one comparison
    // checks the order and also that each key stayed with its own value.
    auto keys = [&] {
        std::string out;
        for (int i = 0; i < lines.Count(); ++i) out += TRadOzarStrings::StringsObjectGetKey(&lines, i) + lines.Strings(i) + " ";
        return out;
    };
    TPYXStrings::FillItemsStrings(&lines, dict, TSortConfig::tscKey);
    EXPECT_EQ(keys(), "01c 02b 03a ");
    TPYXStrings::FillItemsStrings(&lines, dict, TSortConfig::tscKeyDescendent);
    EXPECT_EQ(keys(), "03a 02b 01c ");
    TPYXStrings::FillItemsStrings(&lines, dict, TSortConfig::tscValueAscendent);
    EXPECT_EQ(keys(), "03a 02b 01c ");
    TPYXStrings::FillItemsStrings(&lines, dict, TSortConfig::tscValueDescendent);
    EXPECT_EQ(keys(), "01c 02b 03a ");
    TPYXStrings::FillItemsStrings(&lines, dict, TSortConfig::tscNone);
    // Without sorting no order is promised, so only the count is checked. Three lines, not six,
    // also show that the previous fill was removed.
    EXPECT_EQ(lines.Count(), 3);
    // A missing target list is refused with an exception; it is not treated as nothing to do.
    EXPECT_THROW(TPYXStrings::FillItemsStrings(nullptr, dict, TSortConfig::tscKey), std::invalid_argument);
}

TEST(ModulesConstants, ClearKeepsIdAndPrefixAndResetsTheRest) {
    TRecDocFileStructure doc;
    doc.ID = 15;
    doc.Prefix = "D";
    // Every text field gets a value first, because a field that Clear forgets would otherwise be
    // empty anyway and go unnoticed. A text field added to the record belongs in this chain and in
    // the pointer list below.
    doc.PathServer = doc.PathCustom = doc.PathLocal = doc.Extension = doc.Filename = doc.FilenameDatabase =
        doc.FilenameDefault = doc.PathLocalFull = doc.PathServerFull = doc.ServerFullFilename =
            doc.LocalFullFilename = doc.TableName = "x";
    doc.Date = 45000;
    doc.Clear();
    EXPECT_EQ(doc.ID, 15);
    EXPECT_EQ(doc.Prefix, "D");
    for (const std::string* s : {&doc.PathServer, &doc.PathCustom, &doc.PathLocal, &doc.Extension, &doc.Filename,
                                 &doc.FilenameDatabase, &doc.FilenameDefault, &doc.PathLocalFull, &doc.PathServerFull,
                                 &doc.ServerFullFilename, &doc.LocalFullFilename, &doc.TableName})
        EXPECT_TRUE(s->empty());
    EXPECT_EQ(doc.Date, 0);

    TRecParamsProcess run;
    run.Number = 3;
    run.NumberTotal = 9;
    run.Detail = run.ErrorMessage = run.Tag = run.Occurrences = run.Response = "x";
    run.Error = TTypeProcessError::tpeErrorSQL;
    run.Clear();
    // Clear returns the error to the enumerator with value zero, whatever its name. The value set
    // before is a different one, so the reset is visible.
    EXPECT_EQ(static_cast<int>(run.Error), 0);
    EXPECT_EQ(run.Number + run.NumberTotal, 0);
    EXPECT_TRUE(run.Detail.empty() && run.ErrorMessage.empty() && run.Tag.empty() && run.Occurrences.empty() &&
                run.Response.empty());

    // The numeric values of the enumerators are part of the contract. An enumerator inserted in
    // the middle would shift all that follow it without a compile error, and these lines catch
    // that.
    EXPECT_EQ(static_cast<int>(TTypeListTable::tltLei), 2);
    EXPECT_EQ(static_cast<int>(TTypeListTable::tltPublicacaoConcurso), 11);
    EXPECT_EQ(static_cast<int>(TTypeProcessError::tpeErrorProcessEnd), 22);
    EXPECT_EQ(static_cast<int>(TTypeDocAction::tdaExportUpdateNull), 12);
    EXPECT_EQ(static_cast<int>(TTypeStatus::tsOK), 4);
    TTypeListTables all;
    // All sixteen ordinals, 0 to 15, are put in, which gives 0xFFFF. Taking out tltTodas clears
    // bit 1, worth 2, and leaves 0xFFFD.
    for (int i = 0; i < 16; ++i) all.Include(static_cast<TTypeListTable>(i));
    all.Exclude(TTypeListTable::tltTodas);
    // Sixteen possible members need exactly sixteen bits; the check stops the build if the set
    // grows or is stored wider.
    static_assert(sizeof(TTypeListTables) == 2);
    EXPECT_EQ(all.Bits(), 0xFFFD);
    EXPECT_FALSE(all.Contains(TTypeListTable::tltTodas));
}

TEST(ModulesExportFiles, ListFindsReplacesAndDeletesById) {
    TExportFilesFromDB_List list;
    // New appends an item that the list owns and hands back a pointer to it for filling. The id 7
    // is entered twice on purpose, since the list does not demand unique ids.
    for (int id : {5, 7, 7}) list.New()->FID = id;
    // Marks the second of the two items with id 7, so that they can be told apart after the
    // deletion.
    list.GetItem(2)->FTAB_ORIGEM = "third";
    // With duplicate ids the search answers the first match: index 1, not 2. An unknown id gives
    // -1 here and a null pointer from GetItemByID.
    EXPECT_EQ(list.GetIndexByID(7), 1);
    EXPECT_EQ(list.GetIndexByID(9), -1);
    EXPECT_EQ(list.GetItemByID(9), nullptr);
    EXPECT_EQ(list.GetItemByID(5), list.GetItem(0));
    EXPECT_FALSE(list.DeleteByID(9));
    // Deletes one item only, the first with that id. The count falls from 3 to 2 and the marked
    // item moves from index 2 to index 1.
    EXPECT_TRUE(list.DeleteByID(7));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->FTAB_ORIGEM, "third");
    auto replacement = std::make_unique<TExportFilesFromDB>();
    replacement->FID = 11;
    // The list takes over ownership of the new item and drops the old one in its place, so the
    // count does not change.
    list.SetItem(0, std::move(replacement));
    EXPECT_EQ(list.GetItem(0)->FID, 11);
    EXPECT_EQ(list.Count(), 2);
    // Valid indexes end at Count minus one. With two items, index 2 is already refused, for
    // reading as well as for replacing.
    EXPECT_THROW(list.GetItem(2), std::exception);
    EXPECT_THROW(list.SetItem(5, std::make_unique<TExportFilesFromDB>()), std::exception);

    TExportFilesFromDB model;
    model.FPDF_NOME = "A.PDF";
    model.FLEI_TOTAL = 3;
    model.Clear(true);
    EXPECT_TRUE(model.FPDF_NOME.empty());
    EXPECT_EQ(model.FLEI_TOTAL, 0);
    // GetModel gives back the very object it was passed, not a copy, so changes through the result
    // reach the caller's model.
    EXPECT_EQ(TExportFilesFromDB::GetModel(&model), &model);
}

TEST(ModulesSysLog, StatementsCutTheTextsAndQuoteThem) {
    TRecSysLog e;
    e.SistemaID = 3;
    e.UsuarioID = 7;
    // Longer than the column: the statement keeps the first 20 characters, ending at
    // "...4567890123". In the same way the title of 120 characters is cut to 100 and the operation
    // "ALT" to "A".
    e.SistemaDescricao = "PYX-1.2.3.4567890123456789";
    e.UsuarioNome = "O'Brien";
    e.CadastroData = Date(2024, 2, 29);
    // 30 December 1899 is day zero of TDateTime, so this value holds a time of day and nothing
    // else. The statement writes it as '13:05:09'.
    e.CadastroHora = TBrFormat::EncodeDateTime(1899, 12, 30, 13, 5, 9);
    e.Tabela = "TBL";
    e.Operacao = "ALT";
    e.Titulo = std::string(120, 'T');
    const std::string sql = Condensed(TModulesDatabase::SysLogInsertSQL(e));
    // The text is searched for from VALUES on, so the column list is not pinned. The doubled quote
    // in 'O''Brien' shows that names are escaped, and the computer name and content that were
    // never set are written as empty strings, not as NULL.
    EXPECT_NE(sql.find("VALUES ( NULL, 3, 7, 'PYX-1.2.3.4567890123', 'O''Brien', '', '29.02.2024', '13:05:09', "
                       "'TBL', 'A', '" + std::string(100, 'T') + "', '') RETURNING"),
              std::string::npos)
        << sql;
    // A zero date means no date and becomes NULL. The time beside it is independent and is still
    // written.
    e.CadastroData = 0;
    EXPECT_NE(TModulesDatabase::SysLogInsertSQL(e).find("NULL, '13:05:09'"), std::string::npos);

    // Content is added to what the row already holds, so the pieces must be sent in order. The row
    // is identified by its code together with the system and the user, not by the code alone.
    EXPECT_EQ(Condensed(TModulesDatabase::SysLogAppendSQL("a'b", 4, 3, 7)),
              " UPDATE \"LOG\" SET CONTEUDO = CONTEUDO || 'a''b' WHERE CODIGO = 4 AND CODSISTEMA = 3 AND CODUSUARIO = 7");

    // Gives the length of each piece in bytes. For the plain ASCII contents used with it this
    // equals the number of characters.
    auto sizes = [](const std::string& content) {
        std::vector<size_t> out;
        for (auto& c : TModulesDatabase::SysLogChunks(content)) out.push_back(c.size());
        return out;
    };
    EXPECT_EQ(sizes(std::string(65000, 'x')), (std::vector<size_t>{30000, 30000, 5000}));
    // Content of exactly one piece must not produce an empty second one, and empty content
    // produces no piece at all, hence no append statement.
    EXPECT_EQ(sizes(std::string(30000, 'x')), (std::vector<size_t>{30000}));
    EXPECT_TRUE(sizes("").empty());
    // Pieces count characters and never split one.
    const auto chunks = TModulesDatabase::SysLogChunks("ãé" + std::string(29999, 'x'));
    // The content has 30001 characters but 30003 bytes, as ã and é take two bytes each in UTF-8.
    // The first piece takes 30000 characters and one x remains; a cut by bytes would have left
    // three.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], "x");
}

TEST(ModulesPayrollChecks, StatementTexts) {
    const TDateTime feb = Date(2024, 2, 10);
    // Kind 0 asks the payroll table and wants a positive sum of amounts, so a row with nothing in
    // it does not count as calculated. Of the date only month and year are used, and contract 0
    // means all contracts, so no contract condition appears.
    EXPECT_EQ(Condensed(TPYXDAOChecks::ExistCalculoSQL(0, feb, 0)),
              "SELECT FIRST 1 COD_CONTR AS ID FROM TBL_FLPAGTO WHERE MES = 2 AND ANO = 2024 AND TIPO > 0 AND (MENSAL + "
              "FERIAS + AFASTADO + RESCISAO > 0) ");
    // Kind 1 asks the 13th-salary table instead, without a condition on amounts. A contract other
    // than 0 adds its own condition.
    EXPECT_EQ(Condensed(TPYXDAOChecks::ExistCalculoSQL(1, feb, 12)),
              "SELECT FIRST 1 COD_CONTR AS ID FROM TBL_F_DECTERC WHERE MES = 2 AND ANO = 2024 AND TIPO = 1 AND COD_CONTR = 12");
    // A last argument of 501 is translated into LOT.TIPO = 1, while 0 leaves that condition out.
    const std::string lote501 = Condensed(TPYXDAOChecks::ExistLoteSQL(feb, 0, 0, 501));
    EXPECT_NE(lote501.find("LOT.MES = 2 AND LOT.TIPO = 1 AND LOT.TIPO_FOLHA = 0"), std::string::npos) << lote501;
    // The blank before the equals sign matters: LOT.TIPO_FOLHA also starts with LOT.TIPO and must
    // not count as a match.
    EXPECT_EQ(Condensed(TPYXDAOChecks::ExistLoteSQL(feb, 12, 1, 0)).find("LOT.TIPO ="), std::string::npos);
    EXPECT_NE(TPYXDAOChecks::ExistLoteSQL(feb, 12, 1, 0).find(" AND LOT.COD_CONTR = 12"), std::string::npos);
    // Whatever the day, the filter spans the whole month, here 1 to 29 February of a leap year. A
    // period matches if it ends on or after the first day and starts on or before the last, and a
    // missing bound is replaced by a far date, so that NULL does not drop the row.
    for (int day : {1, 15, 29})
        EXPECT_EQ(Condensed(TPYXDAOChecks::FilterByDate(Date(2024, 2, day))),
                  " COALESCE(TERMINO, CAST('2099.12.31' AS DATE)) >= '02/01/2024' AND COALESCE(INICIO, CAST('2021.01.01' "
                  "AS DATE)) <= '02/29/2024' ");
    // Contract 0 is passed as the range 1 to 9999999 and a zero date as NULL. A single contract
    // becomes a range of one, as in "8, 8" below, and the flag is passed as 'S' or 'N'.
    EXPECT_EQ(Condensed(TPYXDAOChecks::UpdateFeriasSQL(0, 0, false)),
              "SELECT COUNT(SP.OUT_TBL_CONTRATO_ID) AS RECORDS_PROCESSED FROM SP_FI_FERIAS( NULL, 1, 9999999, 'N', "
              "'INS/UPD') SP ");
    EXPECT_NE(TPYXDAOChecks::UpdateFeriasSQL(feb, 8, true).find("( '02/10/2024', 8, 8, 'S', 'INS/UPD')"), std::string::npos);
    // Without a contract the statement leaves out contracts by a NOT EXISTS condition. The first
    // argument chooses what is asked: true asks for the last month.
    EXPECT_NE(TPYXDAOChecks::Parcelas13SQL(false, 2024, 0).find("NOT EXISTS"), std::string::npos);
    EXPECT_NE(TPYXDAOChecks::Parcelas13SQL(true, 2024, 5).find("MAX(F.MES) MES"), std::string::npos);
    // Without a framework state there is no connection and no user.
    EXPECT_EQ(Message([] { TPYXDAOChecks::ExistCalculo(0, Date(2024, 1, 1), 0); }),
              "As variáveis do framework não foram inicializadas.");
    // The zero date is answered before the framework state is needed; otherwise this call would
    // throw like the one above.
    EXPECT_FALSE(TPYXDAOChecks::ExistCalculo(0, 0, 0)) << "a zero date asks nothing";
}

TEST(ModulesLawDocuments, SicapStatements) {
    TSICAP_XML p;
    p.FIN_ENTIDADE_UG = 4;
    p.FIN_MES = 3;
    p.FIN_ANO = 2024;
    p.FIN_TIPO = "A'B";
    // The second argument selects the form: true reads the XML lines, false the distinct
    // documents. An empty filter still leaves structure 0 in the IN list, and the quote in the
    // type is doubled.
    EXPECT_EQ(TPYX_LEIDAO::SICAP_PLANOCARGO_SQL(p, true),
              "SELECT SEL.LINHA FROM SICAP_XML_PLANOCARGO(4,3,2024,0,'A''B',0) SEL  WHERE ESTRUTURA IN (0) ");
    // The filter begins with a comma because it is joined straight onto the fixed 0: "0" and
    // ",1,2" give IN (0,1,2).
    p.FFILTRO = ",1,2";
    EXPECT_EQ(TPYX_LEIDAO::SICAP_PLANOCARGO_SQL(p, false),
              "SELECT DISTINCT SEL.TIPO_ARQ, SEL.COD_ARQUIVO, SEL.NOME_DOCUMENTO, SEL.ESTRUTURA FROM "
              "SICAP_XML_PLANOCARGO(4,3,2024,0,'A''B',0) SEL  WHERE  SEL.COD_ARQUIVO IS NOT NULL AND SEL.TIPO_ARQ IS NOT "
              "NULL AND ESTRUTURA IN (0,1,2)");
    // The codes enter the statement unquoted, so each part between the commas has to be an
    // integer. "1;DROP" is not one, and the builder throws before any SQL exists.
    p.FFILTRO = ",1;DROP";
    EXPECT_THROW(TPYX_LEIDAO::SICAP_PLANOCARGO_SQL(p, false), std::invalid_argument) << "codes are integers only";
    // An empty type is passed as NULL, not as an empty string. The rejected filter is still set in
    // p, yet the next statement is built, because only the position plan uses it here.
    p.FIN_TIPO.clear();
    p.FIN_DT_INI_ADM = Date(2024, 1, 31);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The date is written month first.
    EXPECT_EQ(TPYX_LEIDAO::SICAP_ADMISSAO_SQL(p, true).rfind("SELECT SEL.LINHA FROM SICAP_XML_ADMISSAO(4,3,2024,0,NULL,0,0,"
                                                             "'01/31/2024',",
                                                             0),
              0u);
    // In the form for lines the admission statement adds no condition, so it ends with the blank
    // that follows the alias.
    EXPECT_EQ(TPYX_LEIDAO::SICAP_ADMISSAO_SQL(p, true).back(), ' ') << "no condition";
    EXPECT_NE(TPYX_LEIDAO::SICAP_VACANCIA_SQL(p, false).find("DISTINCT"), std::string::npos);
    EXPECT_NE(TPYX_LEIDAO::SICAP_FOLHAPAGAMENTO_SQL(p, false).find(" WHERE SEL.COD_ARQUIVO IS NOT NULL"), std::string::npos);
}

TEST(ModulesLawDocuments, SearchSelectAndParseNeedNoDatabase) {
    // Built without a connection: preparing a selection and parsing its result are plain text work
    // and must not touch one.
    TPYX_LEIDAO dao;
    TRecSearchSelectParams in;
    in.Action = TTypeSearchSelectAction::tssaSelect;
    in.Input.Where = "  LEI.LEI_ANO = 2024 ";
    // A field the preparation does not fill; it has to come back as it went in.
    in.Input.PrefixOrder = "keep";
    TRadOzarExDict dict;
    // A foreign entry that must disappear: the dictionary is emptied before it receives one key
    // for each of the six result fields.
    dict.Info()["other"] = "x";
    TRecSearchSelectParams out = dao.SearchByWhere(in, &dict);
    EXPECT_EQ(out.Input.Title, "Pesquisa documentos digitais");
    EXPECT_EQ(out.Input.FormWidth, 650);
    EXPECT_EQ(out.Input.PrefixOrder, "keep");
    EXPECT_TRUE(out.Input.FirstEnter && out.Input.FirstSearch && !out.Input.UseClauseDistinct);
    EXPECT_EQ(Condensed(out.Input.SQL),
              "( SELECT LEI.LEI_CODIGO , LEI.LEI_DESCRICAO , LEI.LEI_NUM , LEI.LEI_ANO , LEI.DATA_DOCUMENTO , "
              "LEI.LEI_DATAPUBLICACAO FROM PYX_LEI LEI WHERE LEI.LEI_ANO = 2024 )");
    // The names stand in the same order as the columns of the SELECT, without the table prefix.
    // The dictionary keys, in contrast, carry the prefix "LEI.".
    EXPECT_EQ(out.Input.FieldsResult, "LEI_CODIGO;LEI_DESCRICAO;LEI_NUM;LEI_ANO;DATA_DOCUMENTO;LEI_DATAPUBLICACAO");
    EXPECT_EQ(dict.Info().size(), 6u);
    EXPECT_EQ(dict.Info().count("other"), 0u);

    in = TRecSearchSelectParams();
    in.Action = TTypeSearchSelectAction::tssaParse;
    in.Output.Result.ValueInteger = 1;
    // The selected row comes as names and values in turn, separated by exclamation marks: six
    // pairs, so twelve parts. The value after LEI_CODIGO becomes the result, and the others go
    // into the dictionary under their prefixed names.
    in.Output.Result.ValueString = "LEI_CODIGO!12!LEI_DESCRICAO!Lei X!LEI_NUM!7!LEI_ANO!2024!DATA_DOCUMENTO!01/02/2024!"
                                   "LEI_DATAPUBLICACAO!02/02/2024";
    out = dao.SearchByWhere(in, &dict);
    EXPECT_EQ(out.Output.SearchSelectResult, "12");
    EXPECT_EQ(dict.Info().at("LEI.LEI_DESCRICAO"), "Lei X");
    EXPECT_EQ(dict.Info().at("LEI.LEI_DATAPUBLICACAO"), "02/02/2024");
    // Only two parts. Filling the dictionary reads beyond them and throws, whereas without a
    // dictionary the code alone is needed and the same text is enough.
    in.Output.Result.ValueString = "LEI_CODIGO!12";
    EXPECT_THROW(dao.SearchByWhere(in, &dict), std::out_of_range) << "twelve parts with a dictionary";
    EXPECT_EQ(dao.SearchByWhere(in, nullptr).Output.SearchSelectResult, "12");

    // A search with neither code nor condition loads nothing (and needs no database).
    in = TRecSearchSelectParams();
    in.Action = TTypeSearchSelectAction::tssaSearch;
    // A code made of blanks counts as no code.
    in.Input.ID = " ";
    // A preset result shows that the search returned without writing anything, which an empty one
    // could not prove.
    in.Output.SearchSelectResult = "unchanged";
    EXPECT_EQ(dao.SearchByWhere(in, nullptr).Output.SearchSelectResult, "unchanged");
}

// ---- on the test server ------------------------------------------------------------------------------

class ModulesOnServer : public ::testing::Test {
protected:
    // Puts a complete framework state in place around one database connection and then opens the
    // transaction in which the test runs. Everything a test writes stays in that transaction, so
    // it has to go through this connection.
    void SetUp() override {
        // If there is no test server, the assertion leaves SetUp at once and connection_ stays
        // null.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        connection_ = TLibFunctionsDatabase::newConnection();
        auto& app = vars_.SystemInformation.Station.SystemOperation.Application;
        app.SGBD.Database.Connection = connection_;
        // The log shares the main connection, so its entries lie in the same transaction: the
        // tests can read them back and the rollback removes them.
        app.SGBDLog.Database.Connection = connection_;
        // The system id that must reappear in the log rows and that the batch rows of the payroll
        // test carry.
        app.SACSystemID = 3;
        app.AppAcronym = "PYX";
        // The blanks are deliberate: the stored log entry has to lose them, while the dataset's
        // parameter keeps them.
        app.AppVersionFull = "1. 2. 3";
        vars_.SystemInformation.User.ID = 42;
        vars_.SystemInformation.User.Name = "MARIA";
        vars_.SystemInformation.Station.SystemOperation.ComputerName = "ESTACAO";
        // Makes vars_ the current framework state. The calls under test take the connection and
        // the user from there, not from arguments.
        scope_ = std::make_unique<TVariables::TScope>(vars_);
        connection_->TransactionBegin();
    }
    // Also runs after a failed SetUp, when there may be no connection to roll back.
    void TearDown() override {
        if (connection_) connection_->TransactionRollback();
    }
    void Sql(const std::string& statement) { connection_->ExecuteSql(statement); }
    TValue Value(const std::string& query, const std::string& column) { return connection_->GetValueFromSql(query).at(column); }

    IConnectionPtr connection_;
    TVariables vars_;
    // Declared after vars_ and therefore destroyed before it, so the scope never outlives the
    // state it refers to.
    std::unique_ptr<TVariables::TScope> scope_;
};

TEST_F(ModulesOnServer, SysLogStoresTheEntryAndItsWholeContent) {
    std::string content;
    // Longer than one piece of 30000 characters, with a quote and accented letters in every line,
    // so that joining, escaping and cutting are all exercised. The running number makes a lost or
    // swapped piece visible.
    for (int i = 0; content.size() < 65000; ++i) content += "linha " + std::to_string(i) + " d'ele ção\n";
    content.resize(65000);
    // The resize counts bytes and may have cut a character in two. Bytes from 0x80 to 0xBF
    // continue a UTF-8 character and those from 0xC0 begin one; both are removed until the text
    // ends in ASCII, so no broken character goes to the database.
    while ((static_cast<unsigned char>(content.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(content.back()) >= 0xC0)
        content.pop_back();
    ASSERT_TRUE(TModulesDatabase::SaveSysLog(nullptr, "ALT", "alteração do cadastro", "tbl_funcionario", content));
    // The highest code is the entry just written.
    const auto row = connection_->GetValueFromSql(
        "SELECT FIRST 1 CODSISTEMA, CODUSUARIO, SISTEMA, USUARIO, MICRO, TABELA, OPERACAO, HISTORICO, DATA, CONTEUDO "
        "FROM LOG ORDER BY CODIGO DESC");
    EXPECT_EQ(row.at("CODSISTEMA").ToInt64(), 3);
    EXPECT_EQ(row.at("CODUSUARIO").ToInt64(), 42);
    EXPECT_EQ(row.at("SISTEMA").AsText(), "PYX-1.2.3") << "blanks removed";
    EXPECT_EQ(row.at("USUARIO").AsText(), "MARIA");
    EXPECT_EQ(row.at("MICRO").AsText(), "ESTACAO");
    EXPECT_EQ(row.at("TABELA").AsText(), "TBL_FUNCIONARIO");
    EXPECT_EQ(row.at("OPERACAO").AsText(), "A");
    // Only ASCII letters are turned into capitals; ç and ã stay small.
    EXPECT_EQ(row.at("HISTORICO").AsText(), "ALTERAçãO DO CADASTRO");
    EXPECT_FALSE(row.at("DATA").IsNull());
    EXPECT_EQ(row.at("CONTEUDO").AsText(), content);

    // Without a log connection nothing is written.
    vars_.SystemInformation.Station.SystemOperation.Application.SGBDLog.Database.Connection.reset();
    // The missing log connection is reported by the return value, not by an exception.
    EXPECT_FALSE(TModulesDatabase::SaveSysLog(nullptr, "I", "t", "x", "c"));
}

// A client dataset as Sender: with Tag 0 its parameters name the entry, the entry goes back into them and
// the dataset's XML data packet is the content; with another Tag it is logged as given.
TEST_F(ModulesOnServer, SysLogOfAClientDataset) {
    using platform::db::TFieldDef;
    using platform::db::TFieldType;
    using platform::db::TValue;
    auto lastEntry = [&] {
        return connection_->GetValueFromSql(
            "SELECT FIRST 1 TABELA, OPERACAO, HISTORICO, CONTEUDO FROM LOG ORDER BY CODIGO DESC");
    };
    platform::db::TClientDataSet ds;
    ds.AddField(TFieldDef{"ID", TFieldType::ftInteger, 4});
    ds.AddField(TFieldDef{"NOME", TFieldType::ftString, 20});
    // A fixed-point field with 18 digits, two of them decimals. The rows give its values as an
    // integer and a power of ten: -1205 and -2 make -12.05, 7 and -2 make 0.07.
    ds.AddField(TFieldDef{"VALOR", TFieldType::ftBCD, 8, 18, 2});
    // The name holds the characters that XML must escape inside an attribute.
    ds.AppendRow({TValue::Int(1), TValue::Text("Ana & <Bia> \"B\""), TValue::Decimal(-1205, -2)});
    // A null value is left out of the row altogether, so the packet shows only ID and VALOR here
    // and an empty text can be told from a missing one.
    ds.AppendRow({TValue::Int(2), TValue::Null(), TValue::Decimal(7, -2)});

    // A missing parameter, an empty one and the word "default" in any case all lead to INDEFINIDO.
    // The operation is cut to its first letter, which gives I. Given texts are trimmed and put in
    // capitals.
    struct Case {
        const char* historico;  // nullptr: no such parameter
        const char* tabela;
        const char* operacao;
        std::string title, table, operation;
    } cases[] = {
        {" alteracao de cadastro ", "tbl_pessoa", "a", "ALTERACAO DE CADASTRO", "TBL_PESSOA", "A"},
        {nullptr, "", "default", "INDEFINIDO", "INDEFINIDO", "I"},
        {"Default", nullptr, nullptr, "INDEFINIDO", "INDEFINIDO", "I"},
    };
    for (const Case& c : cases) {
        // Works on a copy, because the call writes parameters into the dataset and they would
        // otherwise carry over into the next case.
        platform::db::TClientDataSet one = ds;
        if (c.historico) one.SetOptionalParam("HISTORICO", TValue::Text(c.historico));
        // Set in small letters and read back as TABELA below: parameter names do not depend on
        // case.
        if (c.tabela) one.SetOptionalParam("tabela", TValue::Text(c.tabela));
        if (c.operacao) one.SetOptionalParam("OPERACAO", TValue::Text(c.operacao));
        // The arguments differ from every expected value, so using them in place of the parameters
        // would be noticed.
        ASSERT_TRUE(TModulesDatabase::SaveSysLog(one, "X", "titulo dado", "tbl_dada", "conteudo dado"));
        const auto row = lastEntry();
        EXPECT_EQ(row.at("HISTORICO").AsText(), c.title);
        EXPECT_EQ(row.at("TABELA").AsText(), c.table);
        EXPECT_EQ(row.at("OPERACAO").AsText(), c.operation);
        // The entry went back into the parameters.
        EXPECT_EQ(one.GetOptionalParam("HISTORICO").AsText(), c.title);
        EXPECT_EQ(one.GetOptionalParam("TABELA").AsText(), c.table);
        EXPECT_EQ(one.GetOptionalParam("OPERACAO").AsText(), c.operation);
        EXPECT_EQ(one.GetOptionalParam("USUARIO").AsText(), "MARIA");
        EXPECT_EQ(one.GetOptionalParam("MICRO").AsText(), "ESTACAO");
        // The parameter holds the description with its blanks, before the shortening applied to
        // the stored row.
        EXPECT_EQ(one.GetOptionalParam("SISTEMA").AsText(), "PYX - 1. 2. 3");
        EXPECT_EQ(one.GetOptionalParam("DATA").Kind(), TValue::TKind::DateTime);
        EXPECT_EQ(one.GetOptionalParam("HORA").Kind(), TValue::TKind::Time);
        // The content is the dataset's packet, parameters and rows included.
        const std::string content = row.at("CONTEUDO").AsText();
        // Equality with the packet saved after the call shows the order of the steps: the entry is
        // written into the parameters first and the packet is made then. The other way round, the
        // stored content would lack the user and the final title.
        EXPECT_EQ(content, one.SaveToXML());
        EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << content;
        for (const std::string& piece : std::vector<std::string>{"<FIELD attrname=\"ID\" fieldtype=\"i4\"/>", "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"20\"/>",
              "<FIELD attrname=\"VALOR\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"18\"/>",
              "<ROW ID=\"1\" NOME=\"Ana &amp; &lt;Bia&gt; &quot;B&quot;\" VALOR=\"-12.05\"/>",
              "<ROW ID=\"2\" VALOR=\"0.07\"/>", "HISTORICO=\"" + c.title + "\"", "USUARIO=\"MARIA\"",
              "OPERACAO=\"" + c.operation + "\""})
            EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
        EXPECT_EQ(content.find("conteudo dado"), std::string::npos);
    }
    // Another Tag: the given title, table, operation and content; the parameters stay as they were.
    platform::db::TClientDataSet tagged = ds;
    tagged.Tag = 1;
    tagged.SetOptionalParam("HISTORICO", TValue::Text("outro"));
    ASSERT_TRUE(TModulesDatabase::SaveSysLog(tagged, "X", "titulo dado", "tbl_dada", "conteudo dado"));
    const auto row = lastEntry();
    EXPECT_EQ(row.at("HISTORICO").AsText(), "TITULO DADO");
    EXPECT_EQ(row.at("TABELA").AsText(), "TBL_DADA");
    EXPECT_EQ(row.at("OPERACAO").AsText(), "X");
    EXPECT_EQ(row.at("CONTEUDO").AsText(), "conteudo dado");
    // Only the parameter set above is there; nothing was written back.
    EXPECT_EQ(tagged.OptionalParams().size(), 1u);
}

TEST_F(ModulesOnServer, PayrollChecks) {
    // The test owns the year 2031. Rows already there would alter the counts and maxima below, and
    // the rollback brings them back.
    Sql("DELETE FROM TBL_FLPAGTO WHERE ANO = 2031");
    Sql("DELETE FROM TBL_F_DECTERC WHERE ANO = 2031");
    Sql("DELETE FROM TBL_FLPAGTO_LOTES WHERE ANO = 2031");
    Sql("DELETE FROM IPC_LOTE WHERE ANO = 2031");
    Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, MENSAL, FERIAS) VALUES (1, 2031, 2, 12, 1, 0)");
    Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, MENSAL, FERIAS) VALUES (1, 2031, 2, 13, 1, 1)");
    // A row without amounts: contract 14 has a payroll record in March, but it must not count as a
    // calculation.
    Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, MENSAL) VALUES (1, 2031, 3, 14, 0)");
    // Contract 12 has two instalments in November, contract 13 three in December. The different
    // numbers and months show which contract an answer came from.
    Sql("INSERT INTO TBL_F_DECTERC (TIPO, ANO, MES, COD_CONTR, PARCELAS_TOTAL) VALUES (1, 2031, 11, 12, 2)");
    Sql("INSERT INTO TBL_F_DECTERC (TIPO, ANO, MES, COD_CONTR, PARCELAS_TOTAL) VALUES (1, 2031, 12, 13, 3)");

    const TDateTime feb = Date(2031, 2, 20);
    EXPECT_TRUE(TPYXController::ExistCalculo(0, feb, 0));
    EXPECT_TRUE(TPYXController::ExistCalculo(0, feb, 13));
    EXPECT_FALSE(TPYXController::ExistCalculo(0, feb, 14));
    EXPECT_FALSE(TPYXController::ExistCalculo(0, Date(2031, 3, 1), 0)) << "a payroll with nothing in it";
    EXPECT_TRUE(TPYXController::ExistCalculo(1, Date(2031, 11, 1), 12));
    // The 13th-salary rows lie in November and December, so February has none, although its
    // monthly payroll exists.
    EXPECT_FALSE(TPYXController::ExistCalculo(1, feb, 0));

    // Batches: only this product's open ones count.
    EXPECT_EQ(TPYXController::ExistLote(feb, 0, 0, 0), "");
    // A batch needs a row in both tables, joined by its number. This one alone says nothing about
    // the product or whether the batch is open.
    Sql("INSERT INTO TBL_FLPAGTO_LOTES (CDLOTE, ANO, MES, TIPO, TIPO_FOLHA, COD_CONTR) VALUES (70, 2031, 2, 1, 0, 12)");
    Sql("INSERT INTO IPC_LOTE (CDLOTE, IDSISTEMA, ANO, SITUACAO) VALUES (70, 3, 2031, 1)");
    EXPECT_EQ(TPYXController::ExistLote(feb, 0, 0, 0), "") << "a closed batch";
    // No status means open. The batch now counts, and the message depends on whether a contract
    // was given.
    Sql("UPDATE IPC_LOTE SET SITUACAO = NULL WHERE CDLOTE = 70 AND ANO = 2031");
    EXPECT_EQ(TPYXController::ExistLote(feb, 0, 0, 0), "Existem lotes gerado para folha selecionada.");
    // 501 asks for LOT.TIPO = 1, which the batch has. A type of 2, tried below, finds nothing, and
    // an empty text is the answer for no batch.
    EXPECT_EQ(TPYXController::ExistLote(feb, 12, 0, 501), "Contrato número: 12 possui lotes gerados.");
    EXPECT_EQ(TPYXController::ExistLote(feb, 13, 0, 0), "");
    EXPECT_EQ(TPYXController::ExistLote(feb, 12, 1, 0), "") << "the 13th-salary payroll has none";
    EXPECT_EQ(TPYXController::ExistLote(feb, 12, 0, 2), "");

    // 13th salary: the contract's, or every contract without a payment setting of its own.
    EXPECT_EQ(TPYXController::LoadTotalParcelas13(feb, 12), 2);
    EXPECT_EQ(TPYXController::LoadTotalParcelas13(feb, 0), 3);
    EXPECT_EQ(TPYXController::LoadUltimoRecebimento13(feb, 0), 12);
    // A year without rows gives 0, not an error.
    EXPECT_EQ(TPYXDAOChecks::LoadTotalParcelas13(2032, 0), 0);
    // Contract 13 now has a payment setting of its own and drops out of the question for all
    // contracts. Contract 12 remains, so the answers change from 3 and month 12 to 2 and month 11.
    Sql("INSERT INTO SYS_CONFIG_ITEM (ID, SIGLA, VALOR, VALIDADE_FIM, ID_CONTRATO) VALUES "
        "(NEXT VALUE FOR GEN_SYS_CONFIG_ITEM, 'FPG.CAL.DTE.FPGTO', 'X', '2031-12-31', 13)");
    EXPECT_EQ(TPYXController::LoadTotalParcelas13(feb, 0), 2);
    EXPECT_EQ(TPYXController::LoadUltimoRecebimento13(feb, 0), 11);

    // The payment choice: the quote goes in doubled and comes back as it was.
    EXPECT_TRUE(TPYXController::UpdateFormaPagamento13("D'ANTES", Date(2031, 5, 1), 13));
    EXPECT_EQ(Value("SELECT VALOR, ID_USUARIO FROM SYS_CONFIG_ITEM WHERE SIGLA = 'FPG.CAL.DTE.FPGTO' AND ID_CONTRATO = 13 "
                    "AND VALIDADE_FIM = '2031-12-31'",
                    "VALOR")
                  .AsText(),
              "D'ANTES");
    // No setting belongs to contract 0, so the update changes nothing and still reports success.
    EXPECT_TRUE(TPYXController::UpdateFormaPagamento13("x", Date(2031, 5, 1), 0)) << "no row is no failure";

    // Vacations: the procedure's rows counted.
    EXPECT_EQ(TPYXController::UpdateFerias(feb, 0, true), 2);
    EXPECT_EQ(TPYXController::UpdateFerias(feb, 0, false), 1);
    EXPECT_EQ(TPYXController::UpdateFerias(feb, 12, true), 1);

    // Dependencies.
    TExDict deps;
    // The key is the table. The value lists, between bars, the key column, the record's value, the
    // window named in the message and an extra condition joined to the key's own.
    deps.Info()["tbl_flpagto"] = "|cod_contr|13|Folha de pagamento|AND ANO = 2031||";
    EXPECT_EQ(TPYXController::ExistDependency(deps), "Foi encontrado uma dependência com o registro 13, na janela: Folha de pagamento");
    deps.Info()["tbl_flpagto"] = "|cod_contr|99|Folha||";
    EXPECT_EQ(TPYXController::ExistDependency(deps), "");
    // With tpAddWhere the given WHERE takes the place of the key condition: 99 has no row, yet one
    // is found. The message names the value of the row found, 14, not the one asked for.
    deps.Info()["tbl_flpagto"] = "|cod_contr|99|Folha|WHERE COD_CONTR = 14|tpAddWhere|";
    EXPECT_EQ(TPYXController::ExistDependency(deps), "Foi encontrado uma dependência com o registro 14, na janela: Folha");
    deps.Info()["tbl_flpagto"] = "||13|Folha||";
    EXPECT_EQ(TPYXController::ExistDependency(deps), "") << "no key column: skipped";

    // A database failure comes as a plain error with the database's message.
    deps.Info()["tbl_nao_existe"] = "|x|1|F||";
    // The other entry has no key column and is skipped, so the error can come only from the
    // unknown table. The database reports its name in capitals.
    EXPECT_NE(Message([&] { TPYXController::ExistDependency(deps); }).find("TBL_NAO_EXISTE"), std::string::npos);
}

TEST_F(ModulesOnServer, LastPayslipMonth) {
    // Without any row in this table there is no last month and the answer is the zero date.
    Sql("DELETE FROM TBL_ABFEC_TIPO");
    EXPECT_EQ(TPYXDAOChecks::GetDateFromLastHollerith(), 0);
    // The month may already exist in the database, so a plain INSERT could fail on a duplicate;
    // MATCHING updates it instead.
    Sql("UPDATE OR INSERT INTO TBL_ABFEC (ANO, MES) VALUES (2032, 2) MATCHING (ANO, MES)");
    Sql("INSERT INTO TBL_ABFEC_TIPO (ANO, MES, TIPO) VALUES (2032, 2, 1)");
    Sql("DELETE FROM TBL_FLPAGTO WHERE ANO = 2032");
    Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR) VALUES (1, 2032, 2, 12)");
    // The answer is the last moment of the month, not its first day: 29 February in the leap year
    // 2032, one millisecond before midnight.
    EXPECT_EQ(TPYXDAOChecks::GetDateFromLastHollerith(), TBrFormat::EncodeDateTime(2032, 2, 29, 23, 59, 59, 999));
}

TEST_F(ModulesOnServer, LawDocuments) {
    Sql("DELETE FROM PYX_LEI");
    TPYX_LEIDAO dao(connection_);
    // An empty table gives 0. With rows present it is the highest code plus one, so after 3 and 8
    // it is 9, and the gap between them is not reused.
    EXPECT_EQ(dao.NextID(), 0);
    Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DESCRICAO, LEI_NUM, LEI_ANO, ARQ_NOMEARQPDF, LEI_HASH_ARQUIVO, "
        "ARQ_REPOSITORIO, LEI_DATAPUBLICACAO, DATA_DOCUMENTO) VALUES (3, 'Lei A', '10', 2024, 'L3.PDF', 'h3', 'rep', "
        "'2024-02-01', '2024-01-15')");
    Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DESCRICAO, LEI_ANO) VALUES (8, 'Lei B', 2023)");
    EXPECT_EQ(dao.NextID(), 9);

    TPYX_LEIModel key;
    key.FLEI_CODIGO = 5;
    // An unknown key gives a null pointer, which the caller has to check before using the
    // document.
    EXPECT_EQ(dao.LoadByKey(key), nullptr);
    key.FLEI_CODIGO = 3;
    auto doc = dao.LoadByKey(key);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->FLEI_HASH_ARQUIVO, "h3");
    EXPECT_EQ(doc->FARQ_NOMEARQPDF, "L3.PDF");
    EXPECT_EQ(doc->FARQ_REPOSITORIO, "rep");
    EXPECT_EQ(doc->FLEI_DATAPUBLICACAO, Date(2024, 2, 1));
    EXPECT_EQ(doc->FLEI_CODIGO, 3);
    EXPECT_TRUE(doc->FLEI_DESCRICAO.empty()) << "not read by the key load";
    // The load by key fills only some of the fields; the others keep their defaults although the
    // row has values. Such a document must not be taken for the complete record.
    EXPECT_EQ(doc->FLEI_ANO, 0);

    // An empty hash is stored as NULL, not as an empty string.
    key.FLEI_HASH_ARQUIVO = "";
    EXPECT_TRUE(dao.UpdateHash(key));
    EXPECT_TRUE(Value("SELECT LEI_HASH_ARQUIVO FROM PYX_LEI WHERE LEI_CODIGO = 3", "LEI_HASH_ARQUIVO").IsNull());
    key.FLEI_HASH_ARQUIVO = "n'ovo";
    dao.UpdateHash(key);
    EXPECT_EQ(Value("SELECT LEI_HASH_ARQUIVO FROM PYX_LEI WHERE LEI_CODIGO = 3", "LEI_HASH_ARQUIVO").AsText(), "n'ovo");

    // The search: by code, by condition, with the dictionary filled from the row.
    TRecSearchSelectParams in;
    in.Action = TTypeSearchSelectAction::tssaSearch;
    in.Input.ID = "";
    // Without a code the condition stands alone and starts without AND. Together with a code it is
    // appended to the code's condition and has to bring its own AND, as further down.
    in.Input.Where = "LEI.LEI_ANO = 2023";
    TRadOzarExDict dict;
    EXPECT_EQ(dao.SearchByWhere(in, &dict).Output.SearchSelectResult, "8");
    EXPECT_EQ(dict.Info().at("LEI.LEI_DESCRICAO"), "Lei B");
    // A NULL column still gets its key, with an empty text, so at() finds it.
    EXPECT_EQ(dict.Info().at("LEI.DATA_DOCUMENTO"), "");
    // Blanks around the code are ignored. Dates then reach the dictionary as day/month/year text,
    // whatever form the database uses.
    in.Input.ID = " 3 ";
    in.Input.Where = "";
    EXPECT_EQ(dao.SearchByWhere(in, &dict).Output.SearchSelectResult, "3");
    EXPECT_EQ(dict.Info().at("LEI.DATA_DOCUMENTO"), "15/01/2024");
    EXPECT_EQ(dict.Info().at("LEI.LEI_ANO"), "2024");
    in.Input.Where = "AND LEI.LEI_ANO = 1999";
    in.Output.SearchSelectResult.clear();
    EXPECT_EQ(dao.SearchByWhere(in, &dict).Output.SearchSelectResult, "") << "the condition joins the code's";
    // The whole text has to be a number. Leading digits are not enough, so "3x" is refused and not
    // read as 3.
    in.Input.ID = "3x";
    EXPECT_THROW(dao.SearchByWhere(in, &dict), std::invalid_argument);
}

TEST_F(ModulesOnServer, SicapReaders) {
    TPYX_LEIDAO dao(connection_);
    TSICAP_XML p;
    p.FIN_MES = 3;
    p.FIN_ANO = 2024;
    // The entity is not set yet and the procedure returns no row. Callers get a null pointer here,
    // never an empty list.
    EXPECT_EQ(dao.LoadSICAP_XML_VACANCIA_List(p, true), nullptr) << "no row is no list";
    p.FIN_ENTIDADE_UG = 1;
    // The quote must come back unchanged in the first line, which shows that it was escaped on the
    // way in.
    p.FIN_FILTRO = "f'1";

    auto lines = dao.LoadSICAP_XML_VACANCIA_List(p, true);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->Count(), 3);
    EXPECT_EQ(lines->GetItem(0)->FLINHA, "<vacancia filtro=\"f'1\"/>");
    EXPECT_EQ(lines->GetItem(2)->FLINHA, "</vacancia>");
    auto docs = dao.LoadSICAP_XML_VACANCIA_List(p, false);
    ASSERT_NE(docs, nullptr);
    ASSERT_EQ(docs->Count(), 1) << "distinct documents with a file";
    EXPECT_EQ(docs->GetItem(0)->FNOME_DOCUMENTO, "DOC3.PDF");
    EXPECT_EQ(docs->GetItem(0)->FARQUIVO_HASH, "H3");
    EXPECT_EQ(docs->GetItem(0)->FCOD_ARQUIVO, 202403);
    EXPECT_EQ(docs->GetItem(0)->FTIPO_ARQ, 3);

    auto admissions = dao.LoadSICAP_XML_ADMISSAO_List(p, false);
    ASSERT_NE(admissions, nullptr);
    ASSERT_EQ(admissions->Count(), 1);
    EXPECT_EQ(admissions->GetItem(0)->FNOME_DOCUMENTO, "DOC3.PDF");
    EXPECT_EQ(admissions->GetItem(0)->FARQUIVO_HASH, "H3");
    // Sent to the database month first and returned by the procedure as 2024-01-31, so the day and
    // month were not swapped.
    p.FIN_DT_INI_ADM = Date(2024, 1, 31);
    lines = dao.LoadSICAP_XML_ADMISSAO_List(p, true);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Count(), 3) << "every line, no condition";
    EXPECT_NE(lines->GetItem(0)->FLINHA.find("2024-01-31"), std::string::npos) << lines->GetItem(0)->FLINHA;

    p.FIN_MATRICULAS = "1,2";
    lines = dao.LoadSICAP_XML_FOLHAPAGAMENTO_List(p, true);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetItem(0)->FLINHA, "<folha matriculas=\"1,2\"/>");
    EXPECT_EQ(dao.LoadSICAP_XML_FOLHAPAGAMENTO_List(p, false)->Count(), 1);

    // Position plans: structure 0, plus the codes of FILTRO.
    lines = dao.LoadSICAP_XML_PLANOCARGO_List(p, true);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Count(), 2) << "structure 0 and the closing line";
    // Joined to the fixed structure 0 this gives IN (0,2), hence one document for each of the two
    // structures.
    p.FFILTRO = ",2";
    docs = dao.LoadSICAP_XML_PLANOCARGO_List(p, false);
    ASSERT_NE(docs, nullptr);
    ASSERT_EQ(docs->Count(), 2);
    // The statement has no ORDER BY, so the documents may come in either order; a set compares
    // them without regard to it.
    std::set<std::string> names{docs->GetItem(0)->FNOME_DOCUMENTO, docs->GetItem(1)->FNOME_DOCUMENTO};
    EXPECT_EQ(names, (std::set<std::string>{"PLANO0.PDF", "PLANO2.PDF"}));
}
