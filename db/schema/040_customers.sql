-- Customers, vehicles, car models and inspections, and the settlement-bill
-- tables the vehicle history reads. Codes, plates and model names compare
-- without regard to ASCII case, so their keys are on the folded value.

CREATE TABLE t_ClientType (
  ClientType VARCHAR(30) NOT NULL
);
CREATE UNIQUE INDEX ux_t_ClientType ON t_ClientType ({CODEKEY(ClientType)});

CREATE TABLE t_Client (
  CCode VARCHAR(30) NOT NULL PRIMARY KEY,
  CName VARCHAR(100),
  ClientType VARCHAR(30),
  Linkmen VARCHAR(30),
  Tel VARCHAR(30),
  HTel VARCHAR(30),
  Fax VARCHAR(30),
  Area VARCHAR(60),
  Postcode VARCHAR(10),
  E_mail VARCHAR(60),
  ItlAdd VARCHAR(100),
  TaxNo VARCHAR(30),
  Bank VARCHAR(60),
  BankNo VARCHAR(40),
  Addr VARCHAR(200),
  BornDate TIMESTAMP,
  Remark VARCHAR(400),
  CardNo VARCHAR(30),
  PY VARCHAR(100),
  WB VARCHAR(100),
  WBH VARCHAR(100)
);
CREATE UNIQUE INDEX ux_t_Client_CCode ON t_Client ({CODEKEY(CCode)});

-- Vehicles, one per plate (VIN).
CREATE TABLE tVehicle (
  ID {IDENTITY},
  VIN VARCHAR(30) NOT NULL,
  CCode VARCHAR(30),
  CName VARCHAR(100),
  ClientType VARCHAR(30),
  LinkMen VARCHAR(30),
  Driver VARCHAR(30),
  Tel VARCHAR(30),
  HTel VARCHAR(30),
  Addr VARCHAR(200),
  Model VARCHAR(60),
  EngineNo VARCHAR(40),
  MarkNo VARCHAR(40),
  YearQty VARCHAR(20),
  SeatQty VARCHAR(20),
  Mileage NUMERIC(19,4),
  MilQty NUMERIC(19,4),
  MileageUnit VARCHAR(10),
  CardNo VARCHAR(30),
  BornDate TIMESTAMP,
  YCheckDate TIMESTAMP,
  SCheckDate TIMESTAMP,
  InSureDate TIMESTAMP,
  SanBaoDate TIMESTAMP,
  SanBao VARCHAR(2000),
  Remark VARCHAR(2000)
);
CREATE UNIQUE INDEX ux_tVehicle_VIN ON tVehicle ({CODEKEY(VIN)});
CREATE INDEX ix_tVehicle_CCode ON tVehicle ({CODEKEY(CCode)});

-- Car models with their input codes (pinyin, wubi, wubi initials).
CREATE TABLE t_Model (
  Model VARCHAR(60) NOT NULL,
  Remark VARCHAR(200),
  PY VARCHAR(60),
  WB VARCHAR(60),
  WBH VARCHAR(60)
);
CREATE UNIQUE INDEX ux_t_Model ON t_Model ({CODEKEY(Model)});

-- Plate prefixes offered when a plate is typed.
CREATE TABLE t_VINPre (
  VIN VARCHAR(30) NOT NULL,
  Remark VARCHAR(200)
);

-- Annual (年审) and quarterly (季审) inspections.
CREATE TABLE t_CheckVehicle (
  ID {IDENTITY},
  BillDate TIMESTAMP,
  ReBillNo VARCHAR(30),
  CheckType VARCHAR(10),
  VIN VARCHAR(30),
  CCode VARCHAR(30),
  CName VARCHAR(100),
  Model VARCHAR(60),
  Checker VARCHAR(30),
  BeginDate TIMESTAMP,
  EndDate TIMESTAMP,
  CheckDate TIMESTAMP,
  Remark VARCHAR(400)
);
CREATE INDEX ix_t_CheckVehicle_BillDate ON t_CheckVehicle (BillDate);

-- Settlement bills (standard "WX" and quick "KX"): the head.
CREATE TABLE t_ReceptionMst (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  INtime TIMESTAMP,
  Outtime TIMESTAMP,
  VIN VARCHAR(30),
  CCode VARCHAR(30),
  CName VARCHAR(100),
  Model VARCHAR(60),
  YearQty VARCHAR(20),
  MarkNo VARCHAR(40),
  EngineNo VARCHAR(40),
  SeatQty VARCHAR(20),
  LinkMen VARCHAR(30),
  Tel VARCHAR(30),
  HTel VARCHAR(30),
  Mileage NUMERIC(19,4),
  MileageUnit VARCHAR(10),
  MainWorker VARCHAR(30),
  Receiver VARCHAR(30),
  checker VARCHAR(30),
  Settler VARCHAR(30),
  CMarker VARCHAR(30),
  MisInfo VARCHAR(400),
  Remark VARCHAR(2000),
  ClientEvent VARCHAR(400),
  Brief VARCHAR(400),
  Slave VARCHAR(400),
  FwType VARCHAR(30),
  CardNo VARCHAR(30),
  CardSum NUMERIC(19,4),
  CardType VARCHAR(30),
  STimesAmount NUMERIC(19,4),
  XZhe NUMERIC(19,4),
  TimesAmount NUMERIC(19,4),
  SPartsAmount NUMERIC(19,4),
  CZhe NUMERIC(19,4),
  PartsAmount NUMERIC(19,4),
  CostAmount NUMERIC(19,4),
  ManaAmount NUMERIC(19,4),
  tcAmount NUMERIC(19,4),
  nsAmount NUMERIC(19,4),
  otherAmount NUMERIC(19,4),
  TaxAmount NUMERIC(19,4),
  TotalAmount NUMERIC(19,4),
  Received NUMERIC(19,4),
  DecAmount NUMERIC(19,4),
  IsSettle SMALLINT,
  SettleDate TIMESTAMP,
  State VARCHAR(10),
  ShopNo VARCHAR(10),
  ThisCardSum NUMERIC(19,4),
  SItemQs VARCHAR(60),
  SType VARCHAR(30),
  -- The points the save added to CardNo, which a re-save or delete takes
  -- back as booked (not at the rate of that day).
  PointsBooked NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_t_ReceptionMst_BillNo ON t_ReceptionMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_ReceptionMst_Day ON t_ReceptionMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE INDEX ix_t_ReceptionMst_VIN ON t_ReceptionMst ({CODEKEY(VIN)});
CREATE INDEX ix_t_ReceptionMst_VINDate ON t_ReceptionMst ({CODEKEY(VIN)}, BillDate);
CREATE INDEX ix_t_ReceptionMst_CCode ON t_ReceptionMst ({CODEKEY(CCode)});
CREATE INDEX ix_t_ReceptionMst_INtime ON t_ReceptionMst (INtime);
CREATE INDEX ix_t_ReceptionMst_ReBillNo ON t_ReceptionMst (ReBillNo);

-- Service lines of a settlement bill.
CREATE TABLE t_ReceptionDlt (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ItemIndex INTEGER,
  SItemCode VARCHAR(30),
  SItemName VARCHAR(100),
  TimePrice NUMERIC(19,4),
  discount NUMERIC(19,4),
  TimeAmount NUMERIC(19,4),
  PayType VARCHAR(10),
  Remark VARCHAR(400),
  ShopNo VARCHAR(10),
  -- Worked hours of the line (the quick bill writes them).
  TimeQty NUMERIC(19,4),
  -- 1 when the save took one gifted use of the card for this line: a
  -- re-save or delete gives back exactly those.
  GiftTaken SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX ix_t_ReceptionDlt_BillNo ON t_ReceptionDlt (BillNo, ItemIndex);

-- Material lines of a settlement bill.
CREATE TABLE t_ReceptionDlt2 (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  Qty NUMERIC(19,4),
  UnitCode VARCHAR(20),
  Price NUMERIC(19,4),
  discount NUMERIC(19,4),
  Amount NUMERIC(19,4),
  CostPrice NUMERIC(19,4),
  PayType VARCHAR(10),
  Scode VARCHAR(30),
  StorageNo VARCHAR(20),
  StorageName VARCHAR(60),
  ShopNo VARCHAR(10)
);
CREATE INDEX ix_t_ReceptionDlt2_BillNo ON t_ReceptionDlt2 (BillNo, ItemIndex);

-- Receipts of the settlement bills (WX, KX and TW numbers): one row per payment.
CREATE TABLE t_ReceptionDlt3 (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ReceivTime TIMESTAMP,
  Amount NUMERIC(19,4),
  Remark VARCHAR(200),
  acctype VARCHAR(10),
  BNO VARCHAR(30),
  CardNo VARCHAR(30),
  ShopNo VARCHAR(10)
);
CREATE INDEX ix_t_ReceptionDlt3_BillNo ON t_ReceptionDlt3 (BillNo);

-- Dispatch (派工): the workers of a bill's service lines.
CREATE TABLE t_Receptiondltpg (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ItemIndex INTEGER,
  SItemCode VARCHAR(30),
  SItemName VARCHAR(100),
  MainWorker VARCHAR(30),
  TimeQty NUMERIC(19,4),
  TimeAmount NUMERIC(19,4)
);
CREATE INDEX ix_t_Receptiondltpg_BillNo ON t_Receptiondltpg (BillNo);

-- Descriptions (说明) the bills have used, offered by the lookup.
CREATE TABLE t_MisInfo (
  MisInfo VARCHAR(400) NOT NULL,
  Remark VARCHAR(200)
);
CREATE UNIQUE INDEX ux_t_MisInfo ON t_MisInfo ({CODEKEY(MisInfo)});
