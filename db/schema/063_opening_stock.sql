-- Opening stock: the quantity and value a shop held in a warehouse when it
-- started keeping stock here, one row per material, warehouse and shop
-- (codes compared by the code rule, like t_Stock). Saving a material again
-- replaces the row and moves t_Stock by the difference. CostBefore and
-- CostAfter keep what the row's booking did to the stock's average, so a
-- delete (or a re-save) takes it back exactly while nothing has moved the
-- average since.
CREATE TABLE t_FirstIn (
  ID {IDENTITY},
  ItemCode VARCHAR(30) NOT NULL,
  StorageNo VARCHAR(30) NOT NULL,
  StorageName VARCHAR(60),
  Shopno VARCHAR(20) NOT NULL DEFAULT '',
  ItemName VARCHAR(100),
  Model VARCHAR(60),
  unitCode VARCHAR(20),
  location VARCHAR(60),
  Qty NUMERIC(19,4) NOT NULL DEFAULT 0,
  CostPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  Amount NUMERIC(19,4) NOT NULL DEFAULT 0,
  Remark VARCHAR(200),
  CostBefore NUMERIC(19,4),
  CostAfter NUMERIC(19,4)
);
CREATE UNIQUE INDEX ux_t_FirstIn_Key ON t_FirstIn ({CODEKEY(ItemCode)}, {CODEKEY(StorageNo)}, {CODEKEY(Shopno)});
