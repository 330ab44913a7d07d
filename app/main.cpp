// The program entry: records the places, blocks the stop signals for every thread but the one that waits
// for them, and hands over to Tserver.
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/service/MainThread.h"
#include "platform/web/WorkerPool.h"

int main(int argc, char** argv) {
    platform::TMainThread::BlockStopSignals();
    TServerPlaces::Init(argc, argv);
    int rc = Tserver::runApplication(argc, argv);
    horse::TWorkerPools::StopAll();
    return rc;
}
