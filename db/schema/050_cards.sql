-- Membership cards: one row per card. A date card (IsDateCard) is stopped
-- at start-up once its EndDate has passed.
CREATE TABLE t_Card (
  ID {IDENTITY},
  CardNo VARCHAR(30) NOT NULL,
  CardType VARCHAR(30) NULL,
  CCode VARCHAR(30) NULL,
  CName VARCHAR(60) NULL,
  IDCard VARCHAR(30) NULL,
  Tel VARCHAR(50) NULL,
  Addr VARCHAR(100) NULL,
  PassWord VARCHAR(30) NULL,
  BillDate TIMESTAMP NULL,
  BeginDate TIMESTAMP NULL,
  EndDate TIMESTAMP NULL,
  FirstSum NUMERIC(19,4) NOT NULL DEFAULT 0,
  Amount NUMERIC(19,4) NOT NULL DEFAULT 0,
  AddVal NUMERIC(19,4) NOT NULL DEFAULT 0,
  XZhe NUMERIC(19,4) NOT NULL DEFAULT 0,
  CZhe NUMERIC(19,4) NOT NULL DEFAULT 0,
  Rebate NUMERIC(19,4) NOT NULL DEFAULT 0,
  IsTimeCard SMALLINT NOT NULL DEFAULT 0,
  IsDateCard SMALLINT NOT NULL DEFAULT 0,
  State VARCHAR(10) NULL,
  Remark VARCHAR(200) NULL,
  ShopNo VARCHAR(10) NULL
);

CREATE UNIQUE INDEX ixCardCardNo ON t_Card ({CODEKEY(CardNo)});
CREATE INDEX ixCardDateCard ON t_Card (IsDateCard, EndDate);
CREATE INDEX ixCardBillDate ON t_Card (BillDate);

-- The card's vehicles; the card editor rewrites a card's rows at each save.
CREATE TABLE t_CardVin (
  ID {IDENTITY},
  CardNo VARCHAR(30) NOT NULL,
  VIN VARCHAR(30) NULL,
  Model VARCHAR(60) NULL,
  Driver VARCHAR(30) NULL,
  ItemIndex INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ixCardVinCardNo ON t_CardVin ({CODEKEY(CardNo)});
CREATE INDEX ixCardVinVIN ON t_CardVin ({CODEKEY(VIN)});

-- Gifted service counts: SZTime granted in total, STime left, SYTime used.
-- Every writer but the manual count editor keeps SZTime = STime + SYTime.
CREATE TABLE t_CardTime (
  ID {IDENTITY},
  CardNo VARCHAR(30) NOT NULL,
  SItemCode VARCHAR(30) NOT NULL,
  SItemName VARCHAR(100) NULL,
  SZTime INTEGER NOT NULL DEFAULT 0,
  STime INTEGER NOT NULL DEFAULT 0,
  SYTime INTEGER NOT NULL DEFAULT 0,
  ItemIndex INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ixCardTimeItem ON t_CardTime ({CODEKEY(CardNo)}, {CODEKEY(SItemCode)});

-- Money paid onto cards: the issue row "美容卡预收" and the recharges.
-- Balance is the card's balance before the payment.
CREATE TABLE t_CardAdd (
  ID {IDENTITY},
  CardNo VARCHAR(30) NOT NULL,
  CName VARCHAR(60) NULL,
  CardType VARCHAR(30) NULL,
  Amount NUMERIC(19,4) NOT NULL DEFAULT 0,
  Balance NUMERIC(19,4) NOT NULL DEFAULT 0,
  BillDate TIMESTAMP NULL,
  Remark VARCHAR(200) NULL,
  IsAdd SMALLINT NOT NULL DEFAULT 0,
  IsTimeCard SMALLINT NOT NULL DEFAULT 0,
  IsDateCard SMALLINT NOT NULL DEFAULT 0,
  ShopNo VARCHAR(10) NULL
);
CREATE INDEX ixCardAddBillDate ON t_CardAdd (BillDate);
CREATE INDEX ixCardAddCardNo ON t_CardAdd ({CODEKEY(CardNo)});

-- Card types: the presets a new card takes.
CREATE TABLE t_cardtype (
  ID {IDENTITY},
  CardType VARCHAR(30) NOT NULL,
  Amount NUMERIC(19,4) NOT NULL DEFAULT 0,
  XZhe NUMERIC(19,4) NOT NULL DEFAULT 0,
  CZhe NUMERIC(19,4) NOT NULL DEFAULT 0,
  Rebate NUMERIC(19,4) NOT NULL DEFAULT 0,
  IsTimeCard SMALLINT NOT NULL DEFAULT 0,
  IsDateCard SMALLINT NOT NULL DEFAULT 0,
  MonQty INTEGER NOT NULL DEFAULT 0,
  Remark VARCHAR(200) NULL
);
CREATE UNIQUE INDEX ixCardTypeName ON t_cardtype ({CODEKEY(CardType)});

-- The gifted services a card type grants.
CREATE TABLE t_cardtypedlt (
  ID {IDENTITY},
  CardType VARCHAR(30) NOT NULL,
  SItemCode VARCHAR(30) NOT NULL,
  SItemName VARCHAR(100) NULL,
  STime INTEGER NOT NULL DEFAULT 0,
  ItemIndex INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ixCardTypeDltItem ON t_cardtypedlt ({CODEKEY(CardType)}, {CODEKEY(SItemCode)});

-- The gift catalogue for points.
CREATE TABLE t_CardZsItem (
  ID {IDENTITY},
  SItemCode VARCHAR(30) NOT NULL,
  SItemName VARCHAR(100) NULL,
  DecVal NUMERIC(19,4) NOT NULL DEFAULT 0,
  Price NUMERIC(19,4) NOT NULL DEFAULT 0,
  Remark VARCHAR(200) NULL
);
CREATE UNIQUE INDEX ixCardZsItemCode ON t_CardZsItem ({CODEKEY(SItemCode)});

-- Points-for-gift bills; Addval is the card's points before the bill.
CREATE TABLE t_CardZs (
  ID {IDENTITY},
  BillDate TIMESTAMP NULL,
  CardNo VARCHAR(30) NOT NULL,
  CName VARCHAR(60) NULL,
  CardType VARCHAR(30) NULL,
  Tel VARCHAR(50) NULL,
  Addr VARCHAR(100) NULL,
  Addval NUMERIC(19,4) NOT NULL DEFAULT 0,
  DecVal NUMERIC(19,4) NOT NULL DEFAULT 0,
  SItemCode VARCHAR(30) NULL,
  SItemName VARCHAR(100) NULL,
  ZsType VARCHAR(20) NULL,
  Remark VARCHAR(200) NULL,
  ShopNo VARCHAR(10) NULL
);
CREATE INDEX ixCardZsBillDate ON t_CardZs (BillDate);
CREATE INDEX ixCardZsCardNo ON t_CardZs ({CODEKEY(CardNo)});

-- A card by the plate of one of its vehicles (the bills look it up).
CREATE VIEW V_CardVin AS
SELECT v.VIN, v.CardNo, c.Amount, c.CardType
FROM t_CardVin v JOIN t_Card c ON {CODEKEY(c.CardNo)} = {CODEKEY(v.CardNo)};
