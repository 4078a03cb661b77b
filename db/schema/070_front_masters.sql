-- The front office's masters: service items and their categories, service
-- packages, quick item sets and the staff. Codes and names compare without
-- regard to ASCII case, so their keys are on the folded code.

-- Service item categories: sKey is the parent's key followed by two digits
-- ("0001", "000101", ...; the root "00" has no row), at most 15 characters.
CREATE TABLE tServiceSort (
  sKey VARCHAR(15) NOT NULL PRIMARY KEY,
  SortCode VARCHAR(30),
  SortName VARCHAR(60),
  ParentKey VARCHAR(15) NOT NULL
);
CREATE INDEX ix_tServiceSort_ParentKey ON tServiceSort (ParentKey);

CREATE TABLE tServiceType (
  ServiceType VARCHAR(30) NOT NULL
);
CREATE UNIQUE INDEX ux_tServiceType ON tServiceType ({CODEKEY(ServiceType)});

CREATE TABLE tServiceItem (
  SItemCode VARCHAR(30) NOT NULL PRIMARY KEY,
  SItemName VARCHAR(100),
  FDescrition VARCHAR(100),
  CTime NUMERIC(19,4) DEFAULT 0,
  ITime NUMERIC(19,4) DEFAULT 0,
  TimeType VARCHAR(10),
  TimeAmount NUMERIC(19,4) DEFAULT 0,
  MaxTimeAmount NUMERIC(19,4) DEFAULT 0,
  MinTimeAmount NUMERIC(19,4) DEFAULT 0,
  ReRate VARCHAR(30),
  Remark VARCHAR(400),
  Remark2 VARCHAR(400),
  Sortcode VARCHAR(30),
  SortName VARCHAR(60),
  Sortkey VARCHAR(15),
  Servicetype VARCHAR(30),
  AddVal NUMERIC(19,4) DEFAULT 0,
  IsJfItem SMALLINT NOT NULL DEFAULT 0,
  PY VARCHAR(100),
  WB VARCHAR(100),
  WBH VARCHAR(100)
);
CREATE UNIQUE INDEX ux_tServiceItem_SItemCode ON tServiceItem ({CODEKEY(SItemCode)});
CREATE INDEX ix_tServiceItem_Sortkey ON tServiceItem (Sortkey);
CREATE INDEX ix_tServiceItem_PY ON tServiceItem (PY);
CREATE INDEX ix_tServiceItem_WB ON tServiceItem (WB);
CREATE INDEX ix_tServiceItem_WBH ON tServiceItem (WBH);

-- Service packages: a head and its service and material lines.
CREATE TABLE t_MultiItem (
  ID {IDENTITY},
  MultiCode VARCHAR(30) NOT NULL,
  MultiName VARCHAR(100),
  remark VARCHAR(400)
);
CREATE UNIQUE INDEX ux_t_MultiItem_MultiCode ON t_MultiItem ({CODEKEY(MultiCode)});

CREATE TABLE t_MultiItemdlt (
  ID {IDENTITY},
  MultiCode VARCHAR(30) NOT NULL,
  SItemCode VARCHAR(30),
  SItemName VARCHAR(100),
  TimeAmount NUMERIC(19,4) DEFAULT 0,
  ItemIndex INTEGER
);
CREATE INDEX ix_t_MultiItemdlt_MultiCode ON t_MultiItemdlt (MultiCode);
CREATE INDEX ix_t_MultiItemdlt_SItemCode ON t_MultiItemdlt (SItemCode);

-- Material lines carry the stock columns a bill's material line also has.
CREATE TABLE t_MultiItemdlt2 (
  ID {IDENTITY},
  MultiCode VARCHAR(30) NOT NULL,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Qty NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  CostPrice NUMERIC(19,4) DEFAULT 0,
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  ItemIndex INTEGER
);
CREATE INDEX ix_t_MultiItemdlt2_MultiCode ON t_MultiItemdlt2 (MultiCode);

-- Quick item sets: SItemqsCode is the set's name.
CREATE TABLE t_SItemqs (
  ID {IDENTITY},
  SItemqsCode VARCHAR(60) NOT NULL,
  remark VARCHAR(400)
);
CREATE UNIQUE INDEX ux_t_SItemqs_SItemqsCode ON t_SItemqs ({CODEKEY(SItemqsCode)});

CREATE TABLE t_SItemqsDlt (
  ID {IDENTITY},
  SItemqsCode VARCHAR(60) NOT NULL,
  SItemCode VARCHAR(30),
  SItemName VARCHAR(100),
  TimeAmount NUMERIC(19,4) DEFAULT 0,
  TimeQty NUMERIC(19,4) DEFAULT 0,
  ItemIndex INTEGER
);
CREATE INDEX ix_t_SItemqsDlt_SItemqsCode ON t_SItemqsDlt (SItemqsCode);
CREATE INDEX ix_t_SItemqsDlt_SItemCode ON t_SItemqsDlt (SItemCode);

CREATE TABLE tWorkerType (
  WorkerType VARCHAR(30) NOT NULL,
  Remark VARCHAR(200)
);
CREATE UNIQUE INDEX ux_tWorkerType ON tWorkerType ({CODEKEY(WorkerType)});

CREATE TABLE t_MainWorker (
  MainWorker VARCHAR(30) NOT NULL PRIMARY KEY,
  Sex VARCHAR(4),
  Workertype VARCHAR(30),
  Salary NUMERIC(19,4) DEFAULT 0,
  IDCard VARCHAR(30),
  Tel VARCHAR(30),
  Addr VARCHAR(200),
  BornDate TIMESTAMP,
  InDate TIMESTAMP,
  OutDate TIMESTAMP,
  IsStop SMALLINT NOT NULL DEFAULT 0,
  Remark VARCHAR(400),
  Xmtcxs NUMERIC(19,4) DEFAULT 0,
  Cptcxs NUMERIC(19,4) DEFAULT 0
);
CREATE UNIQUE INDEX ux_t_MainWorker_MainWorker ON t_MainWorker ({CODEKEY(MainWorker)});
