-- Special bills ("TW"): beauty or repair jobs outside the settlement
-- bills, with their own head, service lines and material lines. They take
-- no card, move no stock and update no vehicle.
CREATE TABLE t_RctOtherMst (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  INtime TIMESTAMP,
  Outtime TIMESTAMP,
  VIN VARCHAR(30),
  Model VARCHAR(60),
  MarkNo VARCHAR(40),
  EngineNo VARCHAR(40),
  YearQty VARCHAR(20),
  SeatQty VARCHAR(20),
  Mileage NUMERIC(19,4),
  MileageUnit VARCHAR(10),
  CCode VARCHAR(30),
  CName VARCHAR(100),
  ClientType VARCHAR(30),
  LinkMen VARCHAR(30),
  Tel VARCHAR(30),
  HTel VARCHAR(30),
  checker VARCHAR(30),
  MainWorker VARCHAR(30),
  Receiver VARCHAR(30),
  Settler VARCHAR(30),
  CMarker VARCHAR(30),
  MisInfo VARCHAR(400),
  Remark VARCHAR(2000),
  ClientEvent VARCHAR(400),
  Brief VARCHAR(400),
  Slave VARCHAR(400),
  STimesAmount NUMERIC(19,4),
  XZhe NUMERIC(19,4),
  TimesAmount NUMERIC(19,4),
  SPartsAmount NUMERIC(19,4),
  CZhe NUMERIC(19,4),
  PartsAmount NUMERIC(19,4),
  CostAmount NUMERIC(19,4),
  tcAmount NUMERIC(19,4),
  nsAmount NUMERIC(19,4),
  otherAmount NUMERIC(19,4),
  TaxAmount NUMERIC(19,4),
  ManaAmount NUMERIC(19,4),
  TotalAmount NUMERIC(19,4),
  Received NUMERIC(19,4),
  DecAmount NUMERIC(19,4),
  IsSettle SMALLINT,
  State VARCHAR(10),
  ShopNo VARCHAR(10)
);
CREATE UNIQUE INDEX ux_t_RctOtherMst_BillNo ON t_RctOtherMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_RctOtherMst_Day ON t_RctOtherMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE INDEX ix_t_RctOtherMst_INtime ON t_RctOtherMst (INtime);

-- Service lines of a special bill.
CREATE TABLE t_RctOtherDlt (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ItemIndex INTEGER,
  SItemCode VARCHAR(30),
  SItemName VARCHAR(100),
  TimePrice NUMERIC(19,4),
  discount NUMERIC(19,4),
  TimeAmount NUMERIC(19,4),
  PayType VARCHAR(10),
  Scode VARCHAR(30),
  ShopNo VARCHAR(10)
);
CREATE INDEX ix_t_RctOtherDlt_BillNo ON t_RctOtherDlt (BillNo, ItemIndex);

-- Material lines of a special bill.
CREATE TABLE t_RctOtherDlt2 (
  ID {IDENTITY},
  BillNo VARCHAR(20) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Qty NUMERIC(19,4),
  Price NUMERIC(19,4),
  Amount NUMERIC(19,4),
  CostPrice NUMERIC(19,4),
  PayType VARCHAR(10),
  Scode VARCHAR(30),
  ShopNo VARCHAR(10)
);
CREATE INDEX ix_t_RctOtherDlt2_BillNo ON t_RctOtherDlt2 (BillNo, ItemIndex);
