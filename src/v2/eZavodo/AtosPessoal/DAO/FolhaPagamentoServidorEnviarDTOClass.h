// The payrolls of one payroll type in the month of "ref" (after 31/12/2024): the envelope rows of
// SP_EZAVODO_DTO_FPG_SER_ENV for the unit, the month, the next sequence number and the type (only the run's
// payroll number when it is above 0), with the number of their servant records. An envelope without records
// is left out (not posted); a run whose envelopes are all empty has nothing to send. The listing pass
// (Process.Tag "GET_LIST_RECORDS") returns the envelopes and writes nothing back.
// A run holds one envelope's records at a time: PrepareSend reads them with their entries, counts and sums
// them into the finish body and builds the envelope's control rows; AfterSend lets the records go. While an
// envelope is posted, the next ones' records (kReadAhead envelopes) are read on connections of the run's own
// login (threads the DAO joins); a read ahead that failed is logged and the envelope read again on the run's
// connection.
// Control rows of an acknowledged envelope, in one transaction: the envelope's (sequence, type and number
// all above 0, else none at all), each record's (its TBL_FLPAGTO_ID) and its first entry's.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include <deque>
#include <future>
#include <vector>

class TFolhaPagamentoServidorEnviarDTO_DAO : public TAtosPessoalFamilyDAO {
public:
    static constexpr const char* kListRecords = "GET_LIST_RECORDS";

    explicit TFolhaPagamentoServidorEnviarDTO_DAO(const TAtosPessoalFamilyDef& AFamily);
    ~TFolhaPagamentoServidorEnviarDTO_DAO() override;

    std::unique_ptr<TModelListBase> GetList() override;
    void UpdateIDRemessa() override;
    void PrepareSend() override;
    void AfterSend() override;
    // Its envelopes are read ahead between PrepareSend and AfterSend: posted one at a time.
    size_t PostsAtOnce() const override { return 1; }

    static const TAtosPessoalQuery& Query();
    // The largest FOLHA_SEQUENCIA of the unit's payroll control rows ('FPG.SER.ENV') in the window, of every
    // status; 0 without one.
    static int32_t GetUltimaFolhaSequencia(const TAtosPessoalCall& ACall);
    // The number of servant records of each envelope (up to kBatchParents of them, in one statement).
    static std::vector<int32_t> CountRecords(const TAtosPessoalCall& ACall, const std::vector<const TModelBase*>& AEnvelopes);

    // The records of an envelope with their entries, in one transaction of the call's connection.
    static TChildItems ReadRecords(const TAtosPessoalCall& ACall, const TModelBase& AEnvelope);

private:
    TChildItems TakeRecords(const TModelBase& AEnvelope);
    void ReadAhead(const TModelBase& AEnvelope);

    // Envelopes read ahead at most, each on a connection of its own.
    static constexpr size_t kReadAhead = 2;
    struct TAhead {
        const TModelBase* Envelope;
        IConnectionPtr Connection;
        std::future<TChildItems> Records;
    };

    TAtosPessoalCall FCall;  // the run's call, kept from the listing for the envelopes' reads
    std::vector<IConnectionPtr> FConnections;  // every connection for reads ahead, kept past the scopes below
    std::vector<std::unique_ptr<TStatementReuse>> FReuse;
    std::vector<IConnectionPtr> FIdle;  // of those, the ones not reading now
    std::deque<TAhead> FAhead;  // in the list's order; joined before the connections go (members end last first)
};
