#include "src/RegisterRouters.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "src/ProductControllers.h"
#include "src/v2/Controller/tbl_faltasClass.h"
#include "src/v2/Controller/funcionariofolhaClass.h"
#include "src/v2/Controller/tbl_entidadeClass.h"
#include "src/v2/Controller/funcaopessoaldiariaClass.h"
#include "src/v2/Controller/tbl_funcionarioClass.h"
#include "src/v2/Controller/tbl_contratofuncionarioClass.h"
#include "src/v2/Controller/tbl_dependentesClass.h"
#include "src/v2/Controller/tbl_contr_hextraClass.h"
#include "src/v2/Controller/tbl_contratoClass.h"

void TRegisterRouters::setConfigSystem() {
    TSystemIdentity::SystemName = "NIMBREL_PYX";
    TSystemIdentity::SystemId = 3;
    TSystemIdentity::HttpPort = 20030;
    TSystemIdentity::UpdatePort = 30030;
    TSystemIdentity::UpdateServiceName =
        TSystemIdentity::SystemName + "_UPDATE_" + std::to_string(TSystemIdentity::UpdatePort);
}

void TRegisterRouters::Registry() {
    TTolmController::Registry();
    TRelController::Registry();
    TShareContratosController::registry();
    TIpcLoteController::Registry();
    TTblFuncionarioControllerClass::Registry();
    TTblContratofuncionarioControllerClass::Registry();
    TFuncionariofolhaControllerClass::Registry();
    TSolicitacoesAlteracaoWebControllerClass::Registry();
    TTblDependentesControllerClass::Registry();
    TTblEntidadeControllerClass::Registry();
    TAposentadoriaDTO_Controller::RegisterHorse();
    TAtualizacaoCargoEnviarDTO_Controller::RegisterHorse();
    TAtualizacaoCargoEnviarComplementoDTO_Controller::RegisterHorse();
    TCancelaTransmissaoDTO_Controller::RegisterHorse();
    TComponenteFolhaPagamentoEnviarDTO_Controller::RegisterHorse();
    TConcursoDTO_Controller::RegisterHorse();
    TConvocacaoConcursoDTO_Controller::RegisterHorse();
    TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller::RegisterHorse();
    TDadosVinculoInativoEnviarDTO_Controller::RegisterHorse();
    TDadosVinculoPensionistaEnviarDTO_Controller::RegisterHorse();
    TEditalConcursoDTO_Controller::RegisterHorse();
    TFolhaPagamentoServidorEnviarDTO_Controller::RegisterHorse();
    TIngressoContratoDTO_Controller::RegisterHorse();
    TIngressoEstatutarioDTO_Controller::RegisterHorse();
    TPensaoDTO_Controller::RegisterHorse();
    TQuadroVagasEnviarDTO_Controller::RegisterHorse();
    TResultadoConcursoComplementoDTO_Controller::RegisterHorse();
    TServidorEnviarDTO_Controller::RegisterHorse();
    TTblFaltasControllerV2Class::Registry();
    TTblContrHextraControllerV2Class::Registry();
    TTblContratoControllerV2Class::Registry();
    TTblApontamentosControllerV2Class::Registry();
    TInfoGestaoBIController::Registry();
    TFuncaopessoaldiariaControllerClass::Registry();
}
