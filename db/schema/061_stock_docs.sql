-- Stock documents: head, lines and payment rows of purchase-in (GJ),
-- purchase returns (GT), sales-out (XS), sales returns (XT), stocktaking
-- (PD) and transfers (DB). Each head has a unique key on its number (also
-- on its code key: a number typed in other letter case is the same one) and an
-- index on the number's prefix and day, length and text, from which the
-- numbering reads the day's largest number.

CREATE TABLE t_InMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  SCode VARCHAR(30),
  SName VARCHAR(100),
  Charger VARCHAR(30),
  BillDate TIMESTAMP,
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  Payed NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  BNo VARCHAR(30),
  State VARCHAR(10),
  ShopNo VARCHAR(20)
);
CREATE INDEX ix_t_InMst_Day ON t_InMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_InMst_BillNoKey ON t_InMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_InMst_BillDate ON t_InMst (BillDate);

CREATE TABLE t_Indlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) DEFAULT 0,
  CostPrice NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  Remark VARCHAR(200),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_Indlt_ItemCode ON t_Indlt (ItemCode);

CREATE TABLE t_Indlt1 (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ReceivTime TIMESTAMP,
  Amount NUMERIC(19,4) DEFAULT 0,
  acctype VARCHAR(10),
  BNO VARCHAR(30),
  Remark VARCHAR(200)
);
CREATE INDEX ix_t_Indlt1_BillNo ON t_Indlt1 (BillNo);

CREATE TABLE t_InTMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  SCode VARCHAR(30),
  SName VARCHAR(100),
  Charger VARCHAR(30),
  BillDate TIMESTAMP,
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  Payed NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  BNo VARCHAR(30),
  State VARCHAR(10),
  ShopNo VARCHAR(20)
);
CREATE INDEX ix_t_InTMst_Day ON t_InTMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_InTMst_BillNoKey ON t_InTMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_InTMst_BillDate ON t_InTMst (BillDate);

CREATE TABLE t_InTdlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) DEFAULT 0,
  CostPrice NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  Remark VARCHAR(200),
  InBillNo VARCHAR(30),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_InTdlt_ItemCode ON t_InTdlt (ItemCode);

CREATE TABLE t_InTdlt1 (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ReceivTime TIMESTAMP,
  Amount NUMERIC(19,4) DEFAULT 0,
  acctype VARCHAR(10),
  BNO VARCHAR(30),
  Remark VARCHAR(200)
);
CREATE INDEX ix_t_InTdlt1_BillNo ON t_InTdlt1 (BillNo);

CREATE TABLE t_OutMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  CCode VARCHAR(30),
  CName VARCHAR(100),
  Charger VARCHAR(30),
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  CostAmount NUMERIC(19,4) DEFAULT 0,
  Payed NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  State VARCHAR(10),
  ShopNo VARCHAR(20),
  BillType VARCHAR(20)
);
CREATE INDEX ix_t_OutMst_Day ON t_OutMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_OutMst_BillNoKey ON t_OutMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_OutMst_BillDate ON t_OutMst (BillDate);

CREATE TABLE t_Outdlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  Rebate NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  Costprice NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_Outdlt_ItemCode ON t_Outdlt (ItemCode);

CREATE TABLE t_Outdlt1 (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ReceivTime TIMESTAMP,
  Amount NUMERIC(19,4) DEFAULT 0,
  acctype VARCHAR(10),
  BNO VARCHAR(30),
  Remark VARCHAR(200)
);
CREATE INDEX ix_t_Outdlt1_BillNo ON t_Outdlt1 (BillNo);

CREATE TABLE t_OutTMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  CCode VARCHAR(30),
  CName VARCHAR(100),
  Charger VARCHAR(30),
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  CostAmount NUMERIC(19,4) DEFAULT 0,
  Payed NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  State VARCHAR(10),
  ShopNo VARCHAR(20),
  BillType VARCHAR(20)
);
CREATE INDEX ix_t_OutTMst_Day ON t_OutTMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_OutTMst_BillNoKey ON t_OutTMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_OutTMst_BillDate ON t_OutTMst (BillDate);

CREATE TABLE t_OutTdlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  Rebate NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  Costprice NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  OutBillNo VARCHAR(30),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_OutTdlt_ItemCode ON t_OutTdlt (ItemCode);

CREATE TABLE t_OutTdlt1 (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ReceivTime TIMESTAMP,
  Amount NUMERIC(19,4) DEFAULT 0,
  acctype VARCHAR(10),
  BNO VARCHAR(30),
  Remark VARCHAR(200)
);
CREATE INDEX ix_t_OutTdlt1_BillNo ON t_OutTdlt1 (BillNo);

CREATE TABLE t_CheckMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  Charger VARCHAR(30),
  Remark VARCHAR(200),
  TotalQuantity NUMERIC(19,4) DEFAULT 0,
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  State VARCHAR(10),
  ShopNo VARCHAR(20)
);
CREATE INDEX ix_t_CheckMst_Day ON t_CheckMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_CheckMst_BillNoKey ON t_CheckMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_CheckMst_BillDate ON t_CheckMst (BillDate);

CREATE TABLE t_CheckDlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty1 NUMERIC(19,4) DEFAULT 0,
  Qty2 NUMERIC(19,4) DEFAULT 0,
  Qty NUMERIC(19,4) DEFAULT 0,
  Costprice NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_CheckDlt_ItemCode ON t_CheckDlt (ItemCode);

CREATE TABLE t_MoveMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  ReBillNo VARCHAR(30),
  BillDate TIMESTAMP,
  Charger VARCHAR(30),
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  State VARCHAR(10),
  ShopNo VARCHAR(20)
);
CREATE INDEX ix_t_MoveMst_Day ON t_MoveMst (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_MoveMst_BillNoKey ON t_MoveMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_MoveMst_BillDate ON t_MoveMst (BillDate);

CREATE TABLE t_Movedlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  ItemCode VARCHAR(30),
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) DEFAULT 0,
  CostPrice NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  Remark VARCHAR(200),
  StorageNo1 VARCHAR(30),
  StorageName1 VARCHAR(60),
  StorageNo2 VARCHAR(30),
  StorageName2 VARCHAR(60),
  UNIQUE (BillNo, ItemIndex)
);
CREATE INDEX ix_t_Movedlt_ItemCode ON t_Movedlt (ItemCode);
