-- Parts, warehouses, the stock per material, warehouse and shop, and the
-- stock journal. Codes compare by the code rule (ASCII letters fold,
-- nothing else does), so their keys are on the code key of the code.

CREATE TABLE tMaterial (
  ID {IDENTITY},
  ItemCode VARCHAR(30) NOT NULL,
  ItemName VARCHAR(100),
  EItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Price NUMERIC(19,4) DEFAULT 0,
  CostPrice NUMERIC(19,4) DEFAULT 0,
  FOBPrice NUMERIC(19,4) DEFAULT 0,
  Location VARCHAR(60),
  MaxStockQty NUMERIC(19,4) DEFAULT 0,
  MinStockQty NUMERIC(19,4) DEFAULT 0,
  SortCode VARCHAR(30),
  SortName VARCHAR(60),
  SortKey VARCHAR(30),
  PartsCode VARCHAR(60),
  PY VARCHAR(100),
  WB VARCHAR(100),
  WBH VARCHAR(100)
);
CREATE UNIQUE INDEX ux_tMaterial_ItemCode ON tMaterial ({CODEKEY(ItemCode)});
CREATE INDEX ix_tMaterial_SortKey ON tMaterial (SortKey);

CREATE TABLE tStorage (
  StorageNo VARCHAR(30) NOT NULL PRIMARY KEY,
  StorageName VARCHAR(60),
  Remark VARCHAR(200)
);
CREATE UNIQUE INDEX ux_tStorage_StorageNo ON tStorage ({CODEKEY(StorageNo)});

-- One quantity and one moving-average cost per material, warehouse and shop.
CREATE TABLE t_Stock (
  ID {IDENTITY},
  ItemCode VARCHAR(30) NOT NULL,
  StorageNo VARCHAR(30) NOT NULL,
  StorageName VARCHAR(60),
  ShopNo VARCHAR(20) NOT NULL DEFAULT '',
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  UnitCode VARCHAR(20),
  Location VARCHAR(60),
  Qty NUMERIC(19,4) NOT NULL DEFAULT 0,
  CostPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  Price NUMERIC(19,4) NOT NULL DEFAULT 0,
  PY VARCHAR(100),
  WB VARCHAR(100),
  WBH VARCHAR(100)
);
CREATE UNIQUE INDEX ux_t_Stock_Key ON t_Stock ({CODEKEY(ItemCode)}, {CODEKEY(StorageNo)}, {CODEKEY(ShopNo)});

-- The stock journal: one row per line and movement. StockMoved tells
-- whether the row moved t_Stock (a settlement bill saved with stock
-- management off writes its rows without moving stock); a re-save or a
-- delete takes back exactly the rows that moved it. CostBefore and
-- CostAfter keep what the movement did to the stock row's average, so
-- taking it back restores the average it found.
CREATE TABLE tGsInOutDlt (
  ID {IDENTITY},
  billNo VARCHAR(30),
  Itemcode VARCHAR(30),
  Dates TIMESTAMP,
  OpType VARCHAR(20),
  InQty NUMERIC(19,4),
  Inprice NUMERIC(19,4),
  InCostSum NUMERIC(19,4),
  InSum NUMERIC(19,4),
  OutQty NUMERIC(19,4),
  Outprice NUMERIC(19,4),
  OutCostSum NUMERIC(19,4),
  OutSum NUMERIC(19,4),
  Brief VARCHAR(400),
  ShopNo VARCHAR(20),
  StorageNo VARCHAR(30),
  StorageName VARCHAR(60),
  StockMoved SMALLINT NOT NULL DEFAULT 0,
  CostBefore NUMERIC(19,4),
  CostAfter NUMERIC(19,4)
);
CREATE INDEX ix_tGsInOutDlt_billNo ON tGsInOutDlt (billNo);
CREATE INDEX ix_tGsInOutDlt_Itemcode ON tGsInOutDlt (Itemcode);
CREATE INDEX ix_tGsInOutDlt_Dates ON tGsInOutDlt (Dates);

-- Stock rows with the category and stock limits of their material.
CREATE VIEW v_Stock AS
SELECT s.ID, s.ItemCode, s.StorageNo, s.StorageName, s.ShopNo, s.ItemName, s.Model, s.UnitCode, s.Location,
       s.Qty, s.CostPrice, s.Price, s.PY, s.WB, s.WBH,
       m.SortCode, m.SortName, m.SortKey, m.MinStockQty, m.MaxStockQty
FROM t_Stock s
LEFT JOIN tMaterial m ON {CODEKEY(m.ItemCode)} = {CODEKEY(s.ItemCode)};
