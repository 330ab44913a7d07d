// The HTTP workers that requests calling one outside peer hold at once.
//
// A route whose request waits on a peer (eZavodo's logins, sends and queries; the supplier registry and the
// sanctions service; the accounting server's lists) runs inside a slot of that peer:
// at most TServerSettings::PeerWorkers slots of one peer are held at once (0: no bound), and at most
// TServerSettings::PeerWorkersTotal of all peers together, so that peers that answer slowly, one or several at
// once, never hold the workers that every other request needs. A request that finds no slot free is
// answered at once, before it takes a run's lock or writes a row: 503, the envelope ("Servidor ocupado") and
// Retry-After (TServerSettings::PeerBusyRetryAfter). A request keeps its slot for all its calls; a slot taken
// again on the same thread counts once. Background runs take none: their own threads are bounded by their pools.
#pragma once

#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <string>

// A peer whose calls routes wait on: the key its slots are counted under and its name as users read it.
struct TPeer {
    const char* Key;
    const char* Name;
};

class TPeerWorkers {
public:
    class TSlot {
    public:
        explicit TSlot(const TPeer& APeer);
        ~TSlot();
        TSlot(const TSlot&) = delete;
        TSlot& operator=(const TSlot&) = delete;
        bool Taken() const { return FTaken; }

    private:
        std::string FPeer;
        bool FTaken = false;
        bool FCounted = false;  // this object holds one of the peer's slots
    };

    // The slots of the peer held now.
    static int Held(const TPeer& APeer);
    // The slots of every peer held now.
    static int HeldTotal();
    // The refusal of a request that found no slot of the peer; the body it sent.
    static nlohmann::ordered_json Refuse(horse::THorseResponse& ARes, const TPeer& APeer);
    // The handler run inside a slot of the peer, or the refusal when none is free.
    static horse::THorseHandler Bound(const TPeer& APeer, horse::THorseHandler AHandler);
};

// The peers whose calls routes wait on.
inline constexpr TPeer kEzavodoPeer{"ezavodo", "e-Zavodo"};
inline constexpr TPeer kSupplierRegistryPeer{"tolm", "cadastro de fornecedores"};
inline constexpr TPeer kSanctionsPeer{"controlador", "serviço de sanções"};
inline constexpr TPeer kAccountingPeer{"contabilidade", "servidor da contabilidade"};
inline constexpr TPeer kKeySetPeer{"jwks", "servidor de chaves do emissor"};
