// The HTTP workers that requests calling one outside peer hold at once.
//
// A route whose request waits on a peer (eZavodo's logins, sends and queries; the supplier registry and the
// sanctions service; the accounting server's lists) runs inside a slot of that peer:
// at most TServerSettings::PeerWorkers slots of one peer are held at once (0: no bound), so that a peer that
// answers slowly never holds the workers that every other request needs. A request that finds no slot free is
// answered at once, before it takes a run's lock or writes a row: 503, the envelope ("Servidor ocupado") and
// Retry-After (TServerSettings::PeerBusyRetryAfter). A request keeps its slot for all its calls; a slot taken
// again on the same thread counts once. Background runs take none: their own threads are bounded by their pools.
#pragma once

#include "platform/web/HorseTypes.h"

#include <nlohmann/json.hpp>

#include <string>

class TPeerWorkers {
public:
    class TSlot {
    public:
        explicit TSlot(std::string APeer);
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
    static int Held(const std::string& APeer);
    // The refusal of a request that found no slot of the peer (its name as users read it); the body it sent.
    static nlohmann::ordered_json Refuse(horse::THorseResponse& ARes, const std::string& APeerName);
    // The handler run inside a slot of the peer, or the refusal when none is free.
    static horse::THorseHandler Bound(const std::string& APeer, const std::string& APeerName, horse::THorseHandler AHandler);
};

// The peers whose calls routes wait on, and their names as users read them.
inline constexpr const char* kEzavodoPeer = "ezavodo";
inline constexpr const char* kEzavodoPeerName = "e-Zavodo";
inline constexpr const char* kSupplierRegistryPeer = "tolm";
inline constexpr const char* kSupplierRegistryPeerName = "cadastro de fornecedores";
inline constexpr const char* kSanctionsPeer = "controlador";
inline constexpr const char* kSanctionsPeerName = "serviço de sanções";
inline constexpr const char* kAccountingPeer = "contabilidade";
inline constexpr const char* kAccountingPeerName = "servidor da contabilidade";
inline constexpr const char* kKeySetPeer = "jwks";
inline constexpr const char* kKeySetPeerName = "servidor de chaves do emissor";
