-- The framework's own tables. Bill structures: one component stream per
-- structure code, describing a data-entry form and its look-up list.
CREATE TABLE tRctStr (
  RctCode VARCHAR(30) NOT NULL PRIMARY KEY,
  RctName VARCHAR(60) NULL,
  RctData {BLOB} NULL
);

CREATE UNIQUE INDEX ixRctStrCode ON tRctStr (UPPER(RctCode));

-- Material names with their input codes, searched by the name pickers.
CREATE TABLE tMaterialName (
  Id {IDENTITY},
  ItemName VARCHAR(100) NOT NULL,
  PY VARCHAR(100) NULL,
  WBH VARCHAR(100) NULL,
  WB VARCHAR(100) NULL,
  OrderID INTEGER NULL
);

CREATE UNIQUE INDEX ixMaterialNameName ON tMaterialName (ItemName);
