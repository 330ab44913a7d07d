/*
 * Carries out actions on documents: works out their file names, writes a stored PDF to disk,
 * deletes local copies and updates database rows through the export controller. DocsExecuteAction
 * is the centre; it works on a copy of the parameters and calls itself first for names an action
 * needs and does not have yet. Those names come from GetDocFileStructure, which gathers date and
 * name, and FillDocFilePaths, which adds the configured folders. Expected failures come back in
 * Status and StatusMessage, others as exceptions. The calling thread's variables must be set
 * before names or connections are asked for.
 */
#include "RadOzar/Modules/PYX/LibraryClass.h"

#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VariablesClass.h"
#include "RadOzar/Modules/PYX/Controller/ExportFilesFromDBClass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

const char* const kUpdateFailed = "Falha ao atualizar o banco de dados com a informação do arquivo: ";

// A date text "dd/mm/yyyy" as a date; the conversion's failure otherwise.
TDateTime ReadDate(const std::string& AText) {
    TDateTime d = 0;
    if (!TBrFormat::TryStrToDateTime(AText, d)) throw std::runtime_error("'" + AText + "' is not a valid date");
    return d;
}

// Padded(7, 8) gives "00000007"; a number wider than AWidth is kept whole, not cut.
std::string Padded(int32_t AValue, int AWidth) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", AWidth, AValue);
    return buf;
}

TVariables& Vars() {
    TVariables* vars = CurrentVars();
    // A missing state is raised here, whereas IsAccessFree reads CurrentVars itself because it
    // answers false in that case.
    if (!vars) throw std::runtime_error("Variáveis do sistema não inicializadas");
    return *vars;
}

IConnectionPtr VarsConnection() {
    return Vars().SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection;
}

// The two actions that fetch names must stay out of this list and the next one. DocsExecuteAction
// would otherwise call itself for the same action without end, as the flags are set only inside
// the switch.
bool NeedsServerName(TTypeDocAction A) {
    using enum TTypeDocAction;
    return A == tdaUpload || A == tdaDownload || A == tdaDeleteServer || A == tdaSaveBlopToFile || A == tdaExportUpdateInfo;
}

bool NeedsLocalName(TTypeDocAction A) {
    using enum TTypeDocAction;
    return A == tdaUpload || A == tdaDownload || A == tdaDeleteLocal || A == tdaSaveBlopToFile;
}

std::string Q(const std::string& AText) { return "\"" + AText + "\""; }

}  // namespace

void TRecDocParams::Clear() {
    // An ID of 0 or less makes GetDocFileStructure ask for the next free number.
    ID = -1;
    TypeTable = TTypeListTable::tltNone;
    TypeTables = TTypeListTables();
    LocalFilename.Clear();
    ServerFilename.Clear();
    DataBlob = nullptr;
    DataHEX.clear();
    // The two configuration pointers are only reset; the objects behind them are not freed here,
    // so their owner must still hold them elsewhere.
    ExportConfigTableList = nullptr;
    ExportConfigTable = nullptr;
    Status = TTypeStatus::tsNone;
    StatusMessage.clear();
    NotChangeLocalFilename = false;
    NotChangeServerFilename = false;
}

std::unique_ptr<TExportFilesFromDB_List> TPYXLibrary::GetExportConfigTableList(TTypeListTables ATables) {
    // tltTodas is replaced by the other values of the range, so it gets no item of its own.
    if (ATables.Contains(TTypeListTable::tltTodas)) {
        ATables = TTypeListTables();
        for (int k = 0; k <= 15; ++k)
            if (k != static_cast<int>(TTypeListTable::tltTodas)) ATables.Include(static_cast<TTypeListTable>(k));
    }
    auto list = std::make_unique<TExportFilesFromDB_List>();
    for (int k = 0; k <= 15; ++k) {
        const auto kind = static_cast<TTypeListTable>(k);
        if (!ATables.Contains(kind)) continue;
        TExportFilesFromDB* item = list->New();
        item->FID = -1;
        item->FLEI_TOTAL = 0;
        // Only tltPublicacaoConcurso has its own table; the other kinds share PYX_LEI. The prefix
        // begins the default file name, as in C00000012.PDF against D00000012.PDF.
        if (kind == TTypeListTable::tltPublicacaoConcurso) {
            item->FTAB_ORIGEM = item->FTAB_NAME = "PUBLICACAO_CONCURSO";
            item->FTAB_PREFIXO = "C";
            item->FFIELD_LEI = "SEQUENCIA";
            item->FFIELD_DATA = "PCONCDATA";
            item->FFIELD_PDF = "EDITAL";
        } else {
            item->FTAB_ORIGEM = item->FTAB_NAME = "PYX_LEI";
            item->FTAB_PREFIXO = "D";
            item->FFIELD_LEI = "LEI_CODIGO";
            item->FFIELD_DATA = "LEI_DATAPUBLICACAO";
            item->FFIELD_PDF = "ARQUIVO_LEI";
        }
    }
    return list;
}

TRecDocFileStructure TPYXLibrary::FillDocFilePaths(TRecDocFileStructure S) {
    const auto& pyx = Vars().SystemConfig().Modules.PYX;
    // The folders are joined without adding a separator, so the configured paths must end in one.
    S.PathServer = pyx.PathInServer;
    S.PathLocal = pyx.PathLocalTemp;
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(S.Date, y, m, d, h, n, s, z);
    // A date of 05/03/2024 gives "2024\03\", and D00000012.PDF then lands at PathServer +
    // "2024\03\D00000012.PDF". The paths keep the Windows form and go through ToLocalPath before
    // the disk is touched.
    S.PathCustom = Padded(y, 4) + "\\" + Padded(m, 2) + "\\";
    // A name stored in the database wins over the default one built from prefix and number.
    S.Filename = !S.FilenameDatabase.empty() ? S.FilenameDatabase : S.FilenameDefault;
    S.PathLocalFull = S.PathLocal + S.PathCustom;
    S.PathServerFull = S.PathServer + S.PathCustom;
    // An empty extension adds no dot. GetDocFileStructure leaves it empty because its default
    // names already carry ".PDF".
    const std::string ext = S.Extension.empty() ? std::string() : "." + S.Extension;
    S.ServerFullFilename = S.PathServerFull + S.Filename + ext;
    S.LocalFullFilename = S.PathLocalFull + S.Filename + ext;
    return S;
}

TRecDocFileStructure TPYXLibrary::GetDocFileStructure(TRecDocParams& R) {
    TRecDocFileStructure S;
    TExportFilesFromDBController controller(VarsConnection());
    bool loaded = false;
    if (R.ID <= 0) {
        // The new number is written back into the caller's parameters, which is why they come by
        // reference. No row is loaded for it, so the names come from the fallback below.
        R.ID = controller.NextID(R.TypeTable);
    } else if (controller.LoadByID(R.TypeTable, R.ID)) {
        // The model belongs to the local controller, so its values are copied into S before the
        // controller goes.
        const TExportFilesFromDB& M = *controller.ExportFilesFromDB_Model();
        S.Date = ReadDate(M.FLEI_DATA);
        S.TableName = M.FTAB_NAME;
        S.FilenameDefault = M.FPDF_NOME;
        S.FilenameDatabase = M.FARQ_NOMEARQPDF;
        loaded = true;
    }
    // Reached for a new number and also for an ID without a row. An ID of 12 with prefix D gives
    // the default name D00000012.PDF.
    if (!loaded) {
        const std::string number = Padded(R.ID, 8) + ".PDF";
        if (R.ExportConfigTable) {
            const TExportFilesFromDB& C = *R.ExportConfigTable;
            // A date text that does not convert raises an exception and ends the whole action,
            // since the folder depends on it.
            S.Date = ReadDate(C.FLEI_DATA);
            S.TableName = C.FTAB_NAME;
            S.FilenameDefault = C.FTAB_PREFIXO + number;
            S.FilenameDatabase = C.FARQ_NOMEARQPDF;
        } else {
            // With no row and no configuration, the caller must have filled date, table name and
            // prefix in ServerFilename beforehand.
            S.Date = R.ServerFilename.Date;
            S.TableName = R.ServerFilename.TableName;
            S.FilenameDefault = R.ServerFilename.Prefix + number;
            S.FilenameDatabase = R.ServerFilename.FilenameDatabase;
        }
    }
    S.Extension.clear();
    S.ID = R.ID;
    return FillDocFilePaths(S);
}

bool TPYXLibrary::FileUpload(const std::string&, const std::string&) { return false; }
bool TPYXLibrary::FileDownload(const std::string&, const std::string&) { return false; }

TRecDocParams TPYXLibrary::DocsExecuteAction(TTypeDocAction A, const TRecDocParams& AParams) {
    using enum TTypeDocAction;
    try {
        // The caller's structure stays as it was, but the objects behind its pointers are shared:
        // a change to ExportConfigTable's fields is seen by the caller.
        TRecDocParams R = AParams;
        R.Status = TTypeStatus::tsOK;
        R.StatusMessage.clear();
        // With both flags unset, this one step fills both names from one structure and sets both
        // flags, so the next line has nothing left to do. The document is looked up, or numbered,
        // only once.
        if (!R.NotChangeServerFilename && NeedsServerName(A)) R = DocsExecuteAction(tdaServerFilenameGet, R);
        if (!R.NotChangeLocalFilename && NeedsLocalName(A)) R = DocsExecuteAction(tdaLocalFilenameGet, R);
        if (A == tdaDownload) {
            // An older local copy goes first. If it cannot be deleted, for instance because
            // another process has it open, the download is not attempted and that message is
            // returned.
            R = DocsExecuteAction(tdaDeleteLocal, R);
            if (R.Status != TTypeStatus::tsOK) return R;
        }
        // Only records the error; it neither throws nor leaves the switch, so the caller must look
        // at Status.
        auto fail = [&R](std::string AText) {
            R.Status = TTypeStatus::tsError;
            R.StatusMessage = std::move(AText);
        };
        switch (A) {
            case tdaUpload:
                if (R.ExportConfigTable) R.ExportConfigTable->FARQ_REPOSITORIO = "S";
                if (!FileUpload(R.LocalFilename.LocalFullFilename, R.ServerFilename.ServerFullFilename)) {
                    if (R.ExportConfigTable) R.ExportConfigTable->FARQ_REPOSITORIO = "N";
                    fail("Não foi possivel enviar o arquivo " + Q(R.LocalFilename.LocalFullFilename) + " para o servidor.");
                }
                break;
            case tdaDownload:
                if (R.LocalFilename.LocalFullFilename.empty() || R.ServerFilename.ServerFullFilename.empty())
                    fail("Não foi possivel determinar o nome do arquivo " + Q(R.LocalFilename.Filename) + " no servidor.");
                else if (!FileDownload(R.LocalFilename.LocalFullFilename, R.ServerFilename.ServerFullFilename))
                    fail("Falha ao gerar o arquivo: " + R.LocalFilename.Filename);
                break;
            case tdaDeleteServer:
                fail("Não foi possível excluir o arquivo " + Q(R.ServerFilename.ServerFullFilename) + " no servidor.");
                break;
            case tdaDeleteLocal: {
                const std::string file = TServerPlaces::ToLocalPath(R.LocalFilename.LocalFullFilename);
                std::error_code ec;
                // The error_code forms keep file system errors from being thrown. An empty path or
                // a file that does not exist counts as success.
                if (!file.empty() && std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec))
                    fail("Não foi possivel excluir o arquivo " + Q(R.LocalFilename.LocalFullFilename) + ".\r\n" +
                         "Pode estar sendo utilizado em outro processo.");
                break;
            }
            case tdaLocalFilenameGet: {
                TRecDocFileStructure S = GetDocFileStructure(R);
                R.LocalFilename = S;
                // A server name the caller has fixed is left alone; otherwise both names come from
                // the same structure and the flag prevents a second look-up.
                if (!R.NotChangeServerFilename) {
                    R.ServerFilename = S;
                    R.NotChangeServerFilename = true;
                }
                // When the server name was fixed, its ID replaces the one just worked out, so the
                // ID always goes with the server name.
                R.ID = R.ServerFilename.ID;
                R.NotChangeLocalFilename = true;
                break;
            }
            case tdaServerFilenameGet: {
                TRecDocFileStructure S = GetDocFileStructure(R);
                R.ServerFilename = S;
                R.ID = S.ID;
                if (!R.NotChangeLocalFilename) {
                    R.LocalFilename = S;
                    R.NotChangeLocalFilename = true;
                }
                R.NotChangeServerFilename = true;
                break;
            }
            case tdaSaveBlopToFile:
                // Without a DataBlob nothing is written and Status stays tsOK.
                if (R.DataBlob &&
                    !TRadOzarLibrary::SaveBlopToFile(R.DataBlob->Field(), TServerPlaces::ToLocalPath(R.LocalFilename.LocalFullFilename),
                                                     true, false))
                    fail("Falha ao exportar o arquivo: " + R.LocalFilename.PathServer + "\r\n" + R.LocalFilename.PathCustom +
                         "\r\n" + R.LocalFilename.Filename);
                break;
            case tdaExportConfigTable: {
                auto list = GetExportConfigTableList(TTypeListTables().Include(R.TypeTable));
                R.ExportConfigTable = nullptr;
                if (list->Count() > 0) {
                    auto* item = new TExportFilesFromDB();  // the caller's
                    // The list and its items die at the end of this case, so the fields are copied
                    // one by one into an object that outlives it.
                    for (const auto& f : TExportFilesFromDB::Meta().Fields) f.Set(*item, f.Get(*list->GetItem(0)));
                    R.ExportConfigTable = item;
                }
                break;
            }
            case tdaExportConfigTableList:
                // Ownership passes to the caller, who has to delete the list.
                R.ExportConfigTableList = GetExportConfigTableList(R.TypeTables).release();
                break;
            case tdaExportUpdateInfo: {
                // Calling this without a row is a misuse and is raised as an exception, unlike a
                // failed update, which is reported in Status.
                if (!R.ExportConfigTable) throw std::runtime_error("Registro de exportação não informado");
                // Set before the update so that the row handed to the controller already carries
                // "N".
                R.ExportConfigTable->FARQ_REPOSITORIO = "N";
                TExportFilesFromDBController controller(VarsConnection());
                if (!controller.UpdateInfoArquivos(*R.ExportConfigTable)) fail(kUpdateFailed + R.LocalFilename.Filename);
                break;
            }
            case tdaExportUpdateNull: {
                // This action fetches no names beforehand, so the failure text shows the local
                // file name just as it was passed in.
                if (!R.ExportConfigTable) throw std::runtime_error("Registro de exportação não informado");
                TExportFilesFromDBController controller(VarsConnection());
                if (!controller.UpdateNullArquivoDB(*R.ExportConfigTable)) fail(kUpdateFailed + R.LocalFilename.Filename);
                break;
            }
            case tdaNone:
            case tdaView:
                break;
        }
        return R;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TPYXLibrary::IsAccessFree() {
    const TVariables* vars = CurrentVars();
    if (!vars) return false;
    const TAcessoNiveis& levels = vars->SystemInformation.User.AcessoNiveis;
    // Either of the two levels is enough, but a read-only application withholds free access from
    // both.
    return (levels.Contains(TAcessoNivel::tanTecnico) || levels.Contains(TAcessoNivel::tanDesenvolvedor)) &&
           !vars->SystemInformation.Station.SystemOperation.Application.ReadOnly;
}

std::string TPYXLibrary::RemoveCaracteresEspeciais(const std::string& AText, bool ARemoveExtras) {
    static const std::pair<const char*, const char*> kAccents[] = {
        {"á", "a"}, {"à", "a"}, {"ã", "a"}, {"â", "a"}, {"ä", "a"}, {"Á", "A"}, {"À", "A"}, {"Ã", "A"}, {"Â", "A"},
        {"Ä", "A"}, {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"É", "E"}, {"È", "E"}, {"Ê", "E"}, {"Ë", "E"},
        {"í", "i"}, {"ì", "i"}, {"î", "i"}, {"ï", "i"}, {"Í", "I"}, {"Ì", "I"}, {"Î", "I"}, {"Ï", "I"}, {"ó", "o"},
        {"ò", "o"}, {"õ", "o"}, {"ô", "o"}, {"ö", "o"}, {"Ó", "O"}, {"Ò", "O"}, {"Õ", "O"}, {"Ô", "O"}, {"Ö", "O"},
        {"ú", "u"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"Ú", "U"}, {"Ù", "U"}, {"Û", "U"}, {"Ü", "U"}, {"ç", "c"},
        {"Ç", "C"}, {"ñ", "n"}, {"Ñ", "N"}};
    static const char* const kExtras[] = {"<", ">", "!", "@", "#", "$", "%", "¨", "&", "*", "(", ")", "_", "+",
                                          "=", "{", "}", "[", "]", "?", ";", ":", ",", "|", "*", "\"", "~", "^",
                                          "´", "`", "¨", "æ", "Æ", "ø", "£", "Ø", "ƒ", "ª", "º", "¿", "®", "½",
                                          "¼", "ß", "µ", "þ", "ý", "Ý", ".", ",", "/", "\\", "'"};
    // Works on substrings because an accented letter takes more than one byte in UTF-8, so a
    // replacement byte by byte would break it.
    auto replaceAll = [](std::string& s, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so four spaces become two in one pass; the
        // loop at the end repeats until single spaces remain.
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    };
    std::string text = AText;
    for (auto& [from, to] : kAccents) replaceAll(text, from, to);
    // "Edição nº 12/2021" becomes "Edicao nº 12/2021", and with ARemoveExtras "Edicao n 122021".
    // The dot is removed too, so a file name loses the one before its extension, while a hyphen
    // stays.
    if (ARemoveExtras)
        for (const char* extra : kExtras) replaceAll(text, extra, "");
    while (text.find("  ") != std::string::npos) replaceAll(text, "  ", " ");
    return text;
}
