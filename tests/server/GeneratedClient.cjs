// Reads the running server through the TypeScript client that openapi-typescript-codegen generated from the
// API document: a login with the Basic credentials, an empty list and a request without a token. The client's
// core and the two services it calls are transpiled to JavaScript (without type checks) and loaded; what each
// call gave is printed as one JSON object for the test to judge.
//   node GeneratedClient.cjs CLIENT_DIR NODE_MODULES BASE LOGIN PASSWORD31 EMPTY_FILTER
'use strict';
const fs = require('fs');
const path = require('path');

const [clientDir, nodeModules, base, login, password, emptyFilter] = process.argv.slice(2);
const ts = require(path.join(nodeModules, 'typescript'));

// The client's files that the calls load, as CommonJS modules beside their TypeScript.
const jsDir = path.join(clientDir, 'js');
const wanted = (file) => file.startsWith('core' + path.sep) || file === path.join('services', 'AuthService.ts') ||
    file === path.join('services', 'TblFaltasService.ts');
const walk = (dir) => fs.readdirSync(dir, {withFileTypes: true})
    .flatMap((e) => (e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]));
for (const file of walk(clientDir)) {
  const relative = path.relative(clientDir, file);
  if (!relative.endsWith('.ts') || !wanted(relative)) continue;
  const out = ts.transpileModule(fs.readFileSync(file, 'utf8'),
      {compilerOptions: {module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2020}});
  const target = path.join(jsDir, relative.replace(/\.ts$/, '.js'));
  fs.mkdirSync(path.dirname(target), {recursive: true});
  fs.writeFileSync(target, out.outputText);
}
const {OpenAPI} = require(path.join(jsDir, 'core', 'OpenAPI.js'));
const {AuthService} = require(path.join(jsDir, 'services', 'AuthService.js'));
const {TblFaltasService} = require(path.join(jsDir, 'services', 'TblFaltasService.js'));

// What a call gave: its value, or the error the client raised (its status and body as the client read them).
async function outcome(call) {
  try {
    return {value: await call()};
  } catch (e) {
    return {error: {name: e.name, status: e.status, body: e.body, message: String(e.message)}};
  }
}

(async () => {
  OpenAPI.BASE = base;
  OpenAPI.USERNAME = login;
  OpenAPI.PASSWORD = password;
  const signedIn = await outcome(() => AuthService.getV1Auth());
  OpenAPI.USERNAME = undefined;
  OpenAPI.PASSWORD = undefined;
  const token = signedIn.value && signedIn.value.data ? signedIn.value.data.token : undefined;
  // The client sends its token as "Bearer <token>" in the Authorization header, as the bearer scheme asks.
  OpenAPI.TOKEN = token;
  const empty = await outcome(() => TblFaltasService.getV2PyxTblFaltas('false', '50', '1', emptyFilter));
  OpenAPI.TOKEN = undefined;
  const refused = await outcome(() => TblFaltasService.getV2PyxTblFaltas('false', '50', '1', emptyFilter));
  process.stdout.write(JSON.stringify({login: signedIn, empty, refused}));
})().catch((e) => {
  process.stdout.write(JSON.stringify({failure: String(e && e.stack ? e.stack : e)}));
  process.exitCode = 1;
});
