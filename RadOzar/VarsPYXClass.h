// TVarsPYX: the framework state of one unit of work (a request, a background submission). It makes a fresh
// TVariables bound to the work's own database connection, fills the system's version configuration from
// that database, sets the developer flags from the developer marker file, and publishes the variables as
// the calling thread's current ones (CurrentVars) until it is destroyed.
//
// Build it after the work has opened its connection and destroy it before the connection is released.
// The state is per thread: another thread's work builds its own TVarsPYX and never sees this one.
#pragma once

#include "RadOzar/VariablesClass.h"
#include "Zedirivez/interfaces/connection.h"

#include <memory>

class TVarsPYX {
public:
    // Raises std::runtime_error "Erro: TVarsEx.Initialize: " + cause when the state cannot be built (a
    // failed version fill reads "Erro: TVarsEx.Initialize: Erro: TVarsEx.UpdateConnection: " + cause); then
    // nothing is left current and the variables are freed.
    explicit TVarsPYX(IConnectionPtr AConnection);
    // Clears the calling thread's current variables when they are these, and frees them.
    ~TVarsPYX();
    TVarsPYX(const TVarsPYX&) = delete;
    TVarsPYX& operator=(const TVarsPYX&) = delete;

    TVariables& PYX() const { return *FVarsPYX; }

    // Whether the developer marker file (the setting DeveloperMarker) exists; an empty, missing or
    // unreadable path counts as absent.
    static bool DeveloperMarkerPresent();

private:
    void Initialize(const IConnectionPtr& AConnection);
    void UpdateConnection(const IConnectionPtr& AConnection);

    std::unique_ptr<TVariables> FVarsPYX;
    TVariables* FPrevious = nullptr;
};
