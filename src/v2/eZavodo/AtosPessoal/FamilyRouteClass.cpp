// The families' routes: each family's handler, which knows its family, and its entries in the API document.
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

// Registration checks the whole product list before the first route is added, so a failure raised
// by that check leaves none of these routes registered. Each definition then gets its handler, its
// unit refusal and its API document entry from the same data.
void TAtosPessoalFamilies::RegisterHorse() {
    CheckAll(Product());
    for (const auto* f : Product()) Route(*f);
}

void TAtosPessoalFamilies::Route(const TAtosPessoalFamilyDef& AFamily) {
    // The refusal callback keeps this pointer after the method returns, so the definition must
    // outlive the routes; a temporary would leave it dangling.
    const TAtosPessoalFamilyDef* family = &AFamily;
    TAtosPessoalLib::Provide(AFamily.Resource, Handler(AFamily),
                             [family](THorseRequest& Req, THorseResponse& Res, const std::string& ARefusal) {
                                 TAtosPessoalController::RefuseUnit(Req, Res, family->Record(), ARefusal);
                             });
    TAtosPessoalLib::TSwaggerAnswer answer;
    for (const auto& pass : AFamily.Passes) answer.Keys.push_back(pass.Key);
    // Only a background family sets the started text; for others the answer carries just the pass
    // keys.
    if (AFamily.Background) {
        answer.Background = true;
        answer.Text = atospessoal_texts::Started(AFamily.Record().Started);
    }
    TAtosPessoalLib::RegisterSwagger(AFamily.Documents(), "atospessoal", AFamily.Resource, "enviar", ":codigo_ug",
                                     TTipoRequisicao::trGet, answer);
}

THorseCallbackEx TAtosPessoalFamilies::Handler(const TAtosPessoalFamilyDef& AFamily) {
    const TAtosPessoalFamilyDef* family = &AFamily;
    return [family](THorseRequest& ARequest, THorseResponse& AResponse) {
        // The DAO is built when the controller calls this factory, not at registration.
        TAtosPessoalController::Route(ARequest, AResponse, family->Record(), [family]() -> std::unique_ptr<TAtosPessoalDAOBase> {
            // A family's own DAO factory takes precedence over the general one.
            if (family->DAO) return family->DAO(*family);
            return std::make_unique<TAtosPessoalFamilyDAO>(*family);
        });
    };
}
