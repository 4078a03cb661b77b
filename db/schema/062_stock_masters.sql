-- Masters the stock documents and their pickers read: the material
-- categories, and the suppliers and their types. Codes compare without
-- regard to ASCII case, so their keys are on UPPER(code).

-- Material categories: sKey is the parent's key followed by two digits
-- ("0001", "000101", ...; the root "00" has no row), at most 15 characters.
CREATE TABLE tMaterialSort (
  sKey VARCHAR(15) NOT NULL PRIMARY KEY,
  SortCode VARCHAR(30),
  SortName VARCHAR(60),
  ParentKey VARCHAR(15) NOT NULL
);
CREATE INDEX ix_tMaterialSort_ParentKey ON tMaterialSort (ParentKey);

CREATE TABLE t_SupplierType (
  SupplierType VARCHAR(30) NOT NULL
);
CREATE UNIQUE INDEX ux_t_SupplierType ON t_SupplierType (UPPER(SupplierType));

CREATE TABLE t_Supplier (
  SCode VARCHAR(30) NOT NULL PRIMARY KEY,
  SName VARCHAR(100),
  SupplierType VARCHAR(30),
  Linkmen VARCHAR(30),
  Tel VARCHAR(30),
  Fax VARCHAR(30),
  Area VARCHAR(60),
  Postcode VARCHAR(10),
  E_mail VARCHAR(60),
  ItlAdd VARCHAR(100),
  TaxNo VARCHAR(30),
  Bank VARCHAR(60),
  BankNo VARCHAR(40),
  Addr VARCHAR(200),
  Remark VARCHAR(400)
);
CREATE UNIQUE INDEX ux_t_Supplier_SCode ON t_Supplier (UPPER(SCode));

-- The customers (t_Client, t_ClientType) are defined with the vehicles.


-- The stock picker's reads: input-code prefixes of the materials. It reads
-- the stock rows of a listed material by the stock key, whose first column
-- is the material code (an index led by the shop would make each look-up
-- walk the whole shop).
CREATE INDEX ix_tMaterial_PY ON tMaterial (PY);
CREATE INDEX ix_tMaterial_WB ON tMaterial (WB);
CREATE INDEX ix_tMaterial_WBH ON tMaterial (WBH);
-- The picker and the material list read the materials in code order and
-- stop at their limit.
CREATE INDEX ix_tMaterial_ItemCodeOrder ON tMaterial (ItemCode);
