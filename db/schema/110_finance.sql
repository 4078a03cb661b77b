-- Other income and expenses, payment vouchers, and the per-bill revenue
-- view the statistics read. The statistics sum by date and shop, so the
-- date columns they range over carry an index with the shop's code key.

CREATE TABLE t_DayAccount (
  ID {IDENTITY},
  BillDate TIMESTAMP,
  Remark VARCHAR(100),
  JD VARCHAR(50),
  BillType VARCHAR(20),
  Charger VARCHAR(12),
  JAmount NUMERIC(19,4) DEFAULT 0,
  DAmount NUMERIC(19,4) DEFAULT 0,
  ShopNo VARCHAR(20)
);
CREATE INDEX ix_t_DayAccount_BillDate ON t_DayAccount (BillDate, {CODEKEY(ShopNo)});

CREATE TABLE t_PayMst (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  BillDate TIMESTAMP,
  Billtype VARCHAR(20),
  Charger VARCHAR(30),
  Checker VARCHAR(30),
  Biller VARCHAR(30),
  Remark VARCHAR(200),
  TotalAmount NUMERIC(19,4) DEFAULT 0,
  State VARCHAR(10),
  ShopNo VARCHAR(20)
);
CREATE UNIQUE INDEX ux_t_PayMst_BillNo ON t_PayMst ({CODEKEY(BillNo)});
CREATE INDEX ix_t_PayMst_BillDate ON t_PayMst (BillDate);

CREATE TABLE t_Paydlt (
  ID {IDENTITY},
  BillNo VARCHAR(30) NOT NULL,
  ItemIndex INTEGER,
  Billtype VARCHAR(20),
  BusinessNo VARCHAR(30),
  Remark VARCHAR(200),
  Qty NUMERIC(19,4) DEFAULT 0,
  Costprice NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0
);
CREATE INDEX ix_t_Paydlt_BillNo ON t_Paydlt (BillNo, ItemIndex);

-- Indexes of the date and shop columns the financial summary and the
-- statistics range over.
CREATE INDEX ix_t_ReceptionMst_BillDate ON t_ReceptionMst (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_InMst_BillDateShop ON t_InMst (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_InTMst_BillDateShop ON t_InTMst (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_OutMst_BillDateShop ON t_OutMst (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_OutTMst_BillDateShop ON t_OutTMst (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_CardAdd_BillDateShop ON t_CardAdd (BillDate, {CODEKEY(ShopNo)});
CREATE INDEX ix_t_Outdlt1_ReceivTime ON t_Outdlt1 (ReceivTime);
CREATE INDEX ix_t_OutTdlt1_ReceivTime ON t_OutTdlt1 (ReceivTime);
CREATE INDEX ix_tGsInOutDlt_ItemDates ON tGsInOutDlt (Itemcode, Dates);

-- One row per settlement bill: YearMonth is the six-digit year and month
-- of its entry time, sIntime the day.
CREATE VIEW V_Receiv AS
SELECT BillNo, {YEARMONTH(INtime)} AS YearMonth, {DAYTEXT(INtime)} AS sIntime, ShopNo AS Shopno,
       TimesAmount, PartsAmount, TotalAmount AS TotalAMount, Received, DecAmount, CostAmount
FROM t_ReceptionMst;
