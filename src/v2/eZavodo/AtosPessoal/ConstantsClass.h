// The record that carries one personnel-acts run (TRecParamsAtosPessoal) and its parts, the wrapper that
// callbacks receive (TParamsAtosPessoal), the parts of a local route path (TRecParamsPath) and the
// enumerations of the submission core.
//
// The run record is a plain value: each step of the send works on a copy and hands it back. The object
// pointers in it are not owned by the record; the send owns what it creates (the family DAO, the list,
// the key answer) and frees it when the run ends, and the list owns its records and its finish model.
#pragma once

#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"
#include "platform/DateTime.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TModelBase;
class TModelListBase;
class TAtosPessoalDAOBase;
class TRetornoInicioEnvioDTO_Model;
class TParamsAtosPessoal;
struct TEzavodoContext;

// Local route version and eZavodo API version.
enum class TNimbrelVersion { thvUndefined, thvV2, thvV3 };
enum class TeZavodoVersion { tevUndefined, tevV1, tevV2 };
// Progress kinds of a run (their action names and orders are in TWebSocket_Model).
enum class TTypeWebSocket { twsStart, twsGroupStart, twsList, twsListError, twsSend, twsSendRecord, twsSendError,
                            twsGroupEnd, twsEnd };
// The part of a request that TAtosPessoalLib reads or writes.
enum class TRequestProperty { trpProperty, trpHeader, trpParams, trpQuery };

// A family's callback: it receives a copy of the run record and may change it; what it leaves there
// becomes the run's record.
using TAtosPessoalFunction = std::function<void(TParamsAtosPessoal& ASender)>;
using TAtosPessoalThreadCallback = std::function<void(TParamsAtosPessoal& ASender, TTypeWebSocket AWebSocket,
                                                      const std::string& AMessage, const std::string& AError)>;
// The handler of a send route (a family's knows its family).
using THorseCallbackEx = std::function<void(THorseRequest& ARequest, THorseResponse& AResponse)>;

// Filter values that a family DAO may use; the core passes them through.
struct TRecArrays {
    std::vector<TDateTime> ArrDate;
    std::vector<int32_t> ArrInteger;
    std::vector<void*> ArrObject;
    std::vector<std::string> ArrString;
    bool UseNotInArray = false;
    void Clear() { *this = TRecArrays(); }
};

// The family's eZavodo paths and texts.
struct TRecConstants {
    std::string API_NIMBREL_EXTERNAL_CANCEL;  // cancels an open package key; empty without packages
    std::string API_NIMBREL_EXTERNAL_START;   // opens a package and answers its key; empty for one step
    std::string API_NIMBREL_EXTERNAL;         // where each record (or envelope) is posted
    std::string API_NIMBREL_EXTERNAL_END;     // closes the package; empty for one step
    std::string API_NIMBREL_PATH;             // the local route path (decides the post's path version)
    std::string API_NIMBREL_SERVICE;          // "enviar"
    std::string TXT_EVENTO;                   // event of the error log rows
    std::string TXT_SUB_GROUP;                // key that wraps a background family's progress messages
    std::string TXT_SUB_TITLE;                // title before each progress text of a background family
    void Clear() { *this = TRecConstants(); }
};

// The DAO block: the family DAO, the record at hand, the list, the package key and counters.
struct TRecAtosPessoalDAO {
    TAtosPessoalDAOBase* Master = nullptr;
    TModelBase* Model = nullptr;
    TModelListBase* ModelList = nullptr;
    int32_t RegistrosPorEnvio = 0;
    int32_t RemessaID = 0;
    int32_t TotalRegistros = 0;
    std::string ChavePacote;
    // Forgets the references; frees nothing.
    void Clear() { *this = TRecAtosPessoalDAO(); }
};

struct TRecEvents {
    TAtosPessoalFunction OnPreSend;       // not called by the core
    TAtosPessoalFunction OnPreSendStart;  // before each package-key request, with DAO.Model set
    TAtosPessoalFunction OnPreSendEnd;    // not called by the core
    TAtosPessoalThreadCallback OnThreadCallback;  // at every progress point
    void Clear() { *this = TRecEvents(); }
};

struct TRecObjects {
    TRetornoInicioEnvioDTO_Model* ModelStart = nullptr;  // the key answer (owned by the run)
    TModelBase* ModelEnd = nullptr;                      // the finish body (owned by the list)
    void Clear() { *this = TRecObjects(); }
};

struct TRecParamsAtosPessoal {
    TRecArrays Arrays;
    IConnectionPtr Connection;
    TRecConstants Constants;
    TRecAtosPessoalDAO DAO;
    TRecEvents Events;
    TRecObjects SetObjects;
    TRecParamsProcess Process;
    // The caller's request (a background run's: its copy), kept for what records or answers it: the audit record
    // of each eZavodo call, the answer's envelope and the paging of the DAO's list (setObjectcs). Whom the run
    // acts for (its eZavodo calls, its log rows) comes from the context only.
    TRequestRef Request;
    // What the route's guard read and checked once (the subject, entity, user, unit and verdict, login, version,
    // the query's records); a run without one is refused ("Requisição não informada.").
    std::shared_ptr<const TEzavodoContext> Context;
    std::optional<nlohmann::ordered_json> Result;
    TeZavodoVersion eZavodoVersion = TeZavodoVersion::tevV1;

    void Clear() {
        Arrays.Clear();
        Constants.Clear();
        DAO.Clear();
        Events.Clear();
        Process.Clear();
        SetObjects.Clear();
        Connection.reset();
        Request = TRequestRef();
        Context.reset();
        Result.reset();
        eZavodoVersion = TeZavodoVersion::tevV1;
    }
};

// The run record handed to a callback.
class TParamsAtosPessoal {
public:
    explicit TParamsAtosPessoal(TRecParamsAtosPessoal AParams) : FParams(std::move(AParams)) {}
    TRecParamsAtosPessoal FParams;
};

// The parts of a local route path.
struct TRecParamsPath {
    TNimbrelVersion NimbrelVersion = TNimbrelVersion::thvUndefined;
    std::string Prefix;
    std::string System;
    std::string Module;
    std::string Resource;
    std::string Service;
    std::string Params;

    void SetDefault() {
        NimbrelVersion = TNimbrelVersion::thvV2;
        Prefix = "api";
        System = "nimbrel/ezavodo/pyx";
        Module = "atospessoal";
        Resource.clear();
        Service = "enviar";
        Params = ":codigo_ug";
    }
};
