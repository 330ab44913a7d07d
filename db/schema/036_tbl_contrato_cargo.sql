/* The position movements of each employment contract: each row places the contract, from its date, in
   a secretariat, department and posting with a job and a class and level of its career table, and may
   name the job and class-level of the appointing act (the _PORT columns). The latest movement of a
   contract is the one with the highest TRA_CODIGO. */
CREATE TABLE TBL_CONTRATO_CARGO (
  CONT_CODIGO INTEGER NOT NULL,
  TRA_CODIGO INTEGER NOT NULL,
  TRA_DATA DATE,
  CONT_COD_SECRETARIA INTEGER,
  CONT_COD_DEPARTAMENTO INTEGER,
  CONT_COD_LOTACAO INTEGER,
  CAR_CODIGO INTEGER,
  CLNI_CODIGO INTEGER,
  CAR_CODIGO_PORT INTEGER,
  CLNI_CODIGO_PORT INTEGER,
  USUARIO INTEGER,
  DATAMOD DATE,
  DATACADASTRO DATE,
  CONSTRAINT PK_TBL_CONTRATO_CARGO PRIMARY KEY (CONT_CODIGO, TRA_CODIGO)
);
GRANT ALL ON TBL_CONTRATO_CARGO TO ROLE SUBADMIN;
COMMIT;
