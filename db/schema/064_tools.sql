-- Workshop tools: the count held and the count lent per tool and shop,
-- the loans (numbered JC + yymmdd + serial) and the scrapped units. Tool
-- counts are decimals, like stock quantities.
CREATE TABLE t_ToolStk (
  ID {IDENTITY},
  TCode VARCHAR(30) NOT NULL,
  TName VARCHAR(100),
  Type VARCHAR(60),
  Supplier VARCHAR(100),
  Sign VARCHAR(60),
  UnitCode VARCHAR(20),
  Qty NUMERIC(19,4) NOT NULL DEFAULT 0,
  BQty NUMERIC(19,4) NOT NULL DEFAULT 0,
  Price NUMERIC(19,4) NOT NULL DEFAULT 0,
  Charger VARCHAR(30),
  InDate TIMESTAMP,
  ShopNo VARCHAR(20) NOT NULL DEFAULT '',
  Remark VARCHAR(200)
);
CREATE UNIQUE INDEX ux_t_ToolStk_Key ON t_ToolStk ({CODEKEY(TCode)}, {CODEKEY(ShopNo)});

-- A loan is open while Qty > RQty; State reads '未还' while it is.
CREATE TABLE t_ToolBorr (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL UNIQUE,
  TCode VARCHAR(30),
  TName VARCHAR(100),
  Type VARCHAR(60),
  Sign VARCHAR(60),
  UnitCode VARCHAR(20),
  Qty NUMERIC(19,4) NOT NULL DEFAULT 0,
  RQty NUMERIC(19,4) NOT NULL DEFAULT 0,
  BDate TIMESTAMP,
  RDate TIMESTAMP,
  BorrMan VARCHAR(30),
  RetuMan VARCHAR(30),
  ShopNo VARCHAR(20) NOT NULL DEFAULT '',
  Remark VARCHAR(200),
  State VARCHAR(10)
);
CREATE INDEX ix_t_ToolBorr_Day ON t_ToolBorr (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo);
CREATE UNIQUE INDEX ux_t_ToolBorr_BillNoKey ON t_ToolBorr ({CODEKEY(BillNo)});
CREATE INDEX ix_t_ToolBorr_TCode ON t_ToolBorr ({CODEKEY(TCode)}, {CODEKEY(ShopNo)});

-- Scrapped units; ShopNo tells whose tool lost them.
CREATE TABLE t_Toolrjt (
  ID {IDENTITY},
  TCode VARCHAR(30),
  TName VARCHAR(100),
  Type VARCHAR(60),
  Sign VARCHAR(60),
  UnitCode VARCHAR(20),
  Qty NUMERIC(19,4) NOT NULL DEFAULT 0,
  RDate TIMESTAMP,
  Remark VARCHAR(200),
  ShopNo VARCHAR(20) NOT NULL DEFAULT ''
);
CREATE INDEX ix_t_Toolrjt_TCode ON t_Toolrjt ({CODEKEY(TCode)}, {CODEKEY(ShopNo)});
